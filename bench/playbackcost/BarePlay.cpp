// SPDX-License-Identifier: GPL-3.0-or-later
// The least a player can do: demux and decode a file with FFmpeg, convert
// it to interleaved float stereo once per decoded frame and write it to the
// ALSA device "default" with a 200 ms buffer, or with --pulse to the
// PulseAudio server (a 200 ms buffer refilled in requests of 50 ms, through
// the simple API: the server's sink then runs with 50 ms of its own). The playback-cost benchmark runs it on the paced
// null device and on a server's null sink as the yardstick for every player's CPU share.
//   bare_play [--pulse] FILE

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <alsa/asoundlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Writes interleaved float stereo frames; false when the device failed.
using Writer = std::function<bool(const float*, int)>;

Writer alsaWriter(unsigned rate, std::function<void()>& close)
{
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0 ||
        (r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1, 200000)) < 0) {
        std::fprintf(stderr, "bare_play: ALSA: %s\n", snd_strerror(r));
        return {};
    }
    close = [pcm] {
        snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    };
    return [pcm](const float* frames, int count) {
        for (int done = 0; done < count;) {
            const snd_pcm_sframes_t w = snd_pcm_writei(pcm, frames + done * 2,
                                                       static_cast<snd_pcm_uframes_t>(count - done));
            if (w < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0)
                    return false;
                continue;
            }
            done += static_cast<int>(w);
        }
        return true;
    };
}

Writer pulseWriter(unsigned rate, std::function<void()>& close)
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, rate, 2};
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // every field the server's choice...
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(200000, &sampleFormat)); // ...but the buffer
    attr.minreq = attr.tlength / 4;
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "bare_play", PA_STREAM_PLAYBACK, nullptr, "music", &sampleFormat, nullptr,
                                 &attr, &error);
    if (!s) {
        std::fprintf(stderr, "bare_play: PulseAudio: %s\n", pa_strerror(error));
        return {};
    }
    close = [s] {
        int e = 0;
        pa_simple_drain(s, &e);
        pa_simple_free(s);
    };
    return [s](const float* frames, int count) {
        int e = 0;
        return pa_simple_write(s, frames, static_cast<size_t>(count) * 2 * sizeof(float), &e) == 0;
    };
}

} // namespace

int main(int argc, char** argv)
{
    const bool pulse = argc == 3 && std::strcmp(argv[1], "--pulse") == 0;
    if (argc != 2 + (pulse ? 1 : 0)) {
        std::fprintf(stderr, "usage: bare_play [--pulse] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file, nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
        std::fprintf(stderr, "bare_play: can't open %s\n", file);
        return 1;
    }
    const AVCodec* dec = nullptr;
    const int idx = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (idx < 0) {
        std::fprintf(stderr, "bare_play: no audio in %s\n", file);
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
    std::function<void()> close;
    const auto rate = static_cast<unsigned>(ctx->sample_rate);
    const Writer write = pulse ? pulseWriter(rate, close) : alsaWriter(rate, close);
    if (!write)
        return 1;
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
                if (n > 0 && !write(out.data(), n))
                    return 1;
                av_frame_unref(frame);
            }
        }
        av_packet_unref(pkt);
    }
    close();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return 0;
}
