/* A playback-only ALSA PCM that discards what it is given at the pace of a
 * real sound card: its hardware pointer follows the monotonic clock at the
 * stream's rate, and a timerfd wakes the writer once per period. Every
 * player measured on it pays the same device cost, so their CPU figures
 * compare. Loaded through ~/.asoundrc:
 *   pcm_type.kavionull { lib "/path/libasound_module_pcm_kavionull.so" }
 *   pcm.!default { type kavionull }
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

/* Simulates a sound card by arithmetic on frame counts, without touching the samples. Transfers
   add to `written`, and each pointer query or stop first brings `consumed` up to the clock, never
   past `written`. The timer only wakes the poller; position comes from the clock, so a late wakeup
   costs no accuracy. Prepare zeroes the counts, start anchors them to the current time, and close
   releases the timer and the state allocated at open. */
typedef struct {
    snd_pcm_ioplug_t io;
    int timer;
    int running;
    uint64_t start_ns; /* clock time of frame `base` */
    uint64_t base; /* frames consumed when the clock was last (re)set */
    uint64_t consumed; /* frames the "card" has played */
    uint64_t written; /* frames handed to us */
} paced_t;

static uint64_t now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

/* Sets the timer to one period, or disarms it, since an all-zero value stops a timerfd. For
   example, 1024 frames at 48000 Hz give 21,333,333 ns. */
static void arm(paced_t* p, int on)
{
    struct itimerspec period;
    memset(&period, 0, sizeof period);
    if (on && p->io.rate > 0) {
        const uint64_t ns = (uint64_t)p->io.period_size * 1000000000ull / p->io.rate;
        period.it_interval.tv_sec = (time_t)(ns / 1000000000ull);
        period.it_interval.tv_nsec = (long)(ns % 1000000000ull);
        period.it_value = period.it_interval;
    }
    timerfd_settime(p->timer, 0, &period, NULL);
}

/* Works from the anchor pair `base` and `start_ns` rather than adding small steps, so rounding
   does not build up between calls. */
static void advance(paced_t* p)
{
    if (!p->running)
        return;
    const uint64_t t = now_ns();
    uint64_t due = p->base + (t - p->start_ns) * p->io.rate / 1000000000ull;
    if (due > p->written) {
        /* Underrun: the card waits for data instead of running ahead. */
        due = p->written;
        /* Moving the anchor here keeps the idle time from counting later. With 480 frames due but
           300 written, `base` becomes 300 and the next frames are timed from now. */
        p->base = due;
        p->start_ns = t;
    }
    if (due > p->consumed)
        p->consumed = due;
}

static int paced_start(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    p->running = 1;
    p->start_ns = now_ns();
    /* Resuming from `consumed` leaves the time spent stopped out of the position. */
    p->base = p->consumed;
    arm(p, 1);
    return 0;
}

static int paced_stop(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    /* Must come before `running` is cleared, because advance() does nothing on a stopped stream
       and the last frames played would go uncounted. */
    advance(p);
    p->running = 0;
    arm(p, 0);
    return 0;
}

static snd_pcm_sframes_t paced_pointer(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    advance(p);
    /* ALSA expects a position inside the ring buffer: 5000 frames consumed with a 4096-frame
       buffer gives 904. */
    return (snd_pcm_sframes_t)(p->consumed % io->buffer_size);
}

static snd_pcm_sframes_t paced_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    (void)areas;
    (void)offset;
    paced_t* p = io->private_data;
    /* Accepts the full size at once; the wait comes from the pointer, which frees buffer space
       only as time passes. */
    p->written += size;
    return (snd_pcm_sframes_t)size;
}

static int paced_prepare(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    p->running = 0;
    p->consumed = p->written = p->base = 0;
    arm(p, 0);
    return 0;
}

static int paced_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    paced_t* p = io->private_data;
    uint64_t ticks;
    (void)nfds;
    if (pfd[0].revents & POLLIN) {
        /* Reading resets the expiration count; otherwise the descriptor would stay readable and
           poll would return at once. */
        ssize_t r = read(p->timer, &ticks, sizeof ticks);
        (void)r;
    }
    *revents = POLLOUT;
    return 0;
}

static int paced_close(snd_pcm_ioplug_t* io)
{
    paced_t* p = io->private_data;
    close(p->timer);
    free(p);
    return 0;
}

static const snd_pcm_ioplug_callback_t callbacks = {
    .start = paced_start,
    .stop = paced_stop,
    .pointer = paced_pointer,
    .transfer = paced_transfer,
    .close = paced_close,
    .prepare = paced_prepare,
    .poll_revents = paced_poll_revents,
};

SND_PCM_PLUGIN_DEFINE_FUNC(kavionull)
{
    (void)root;
    (void)conf;
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;
    paced_t* p = calloc(1, sizeof *p);
    if (!p)
        return -ENOMEM;
    p->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (p->timer < 0) {
        free(p);
        return -errno;
    }
    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Paced null output";
    p->io.callback = &callbacks;
    p->io.private_data = p;
    p->io.poll_fd = p->timer;
    /* A timerfd signals readable, never writable, so paced_poll_revents turns this into the
       POLLOUT that a playback writer waits for. */
    p->io.poll_events = POLLIN;
    p->io.mmap_rw = 0;
    int err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
    /* No PCM exists yet to run the close callback, so the timer and state are released by hand. */
    if (err < 0) {
        close(p->timer);
        free(p);
        return err;
    }
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_FLOAT_LE,
                                           SND_PCM_FORMAT_S24_3LE};
    if ((err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_FORMAT, 4, formats)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_RATE, 8000, 384000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 1 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 4096, 4 << 20)) < 0) {
        /* Deleting the plugin closes its PCM, which runs paced_close; freeing `p` here as well
           would be a double free. */
        snd_pcm_ioplug_delete(&p->io);
        return err;
    }
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(kavionull);
