// SPDX-License-Identifier: GPL-3.0-or-later
// The least a player can do: demux and decode a file with FFmpeg, convert
// it to interleaved float once per decoded frame and write it to the ALSA
// device "default" with a 200 ms buffer. The playback-cost benchmark runs it
// on the paced null device as the yardstick for every player's CPU share.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <alsa/asoundlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_play FILE\n");
        return 2;
    }
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, argv[1], nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
        std::fprintf(stderr, "bare_play: can't open %s\n", argv[1]);
        return 1;
    }
    const AVCodec* dec = nullptr;
    const int idx = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (idx < 0) {
        std::fprintf(stderr, "bare_play: no audio in %s\n", argv[1]);
        return 1;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(ctx, fmt->streams[idx]->codecpar);
    if (avcodec_open2(ctx, dec, nullptr) < 0)
        return 1;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, ctx->sample_rate, &ctx->ch_layout, ctx->sample_fmt,
                        ctx->sample_rate, 0, nullptr);
    if (!swr || swr_init(swr) < 0)
        return 1;
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0 || (r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                         static_cast<unsigned>(ctx->sample_rate), 1, 200000)) < 0) {
        std::fprintf(stderr, "bare_play: ALSA: %s\n", snd_strerror(r));
        return 1;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> out;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == idx && avcodec_send_packet(ctx, pkt) >= 0) {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                out.resize(static_cast<size_t>(swr_get_out_samples(swr, frame->nb_samples)) * 2);
                auto* o = reinterpret_cast<uint8_t*>(out.data());
                const int n = swr_convert(swr, &o, static_cast<int>(out.size() / 2),
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                for (int done = 0; done < n;) {
                    const snd_pcm_sframes_t w = snd_pcm_writei(pcm, out.data() + done * 2,
                                                               static_cast<snd_pcm_uframes_t>(n - done));
                    if (w < 0) {
                        if (snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0)
                            return 1;
                        continue;
                    }
                    done += static_cast<int>(w);
                }
                av_frame_unref(frame);
            }
        }
        av_packet_unref(pkt);
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return 0;
}
