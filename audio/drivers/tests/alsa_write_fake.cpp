#include "audio/drivers/tests/alsa_write_fake.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace kmo_test {
AlsaWriteFake gAlsaWrites;
} // namespace kmo_test

namespace {

using WriteFn = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);

WriteFn realWrite() {
    static const WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    return fn;
}

// Calls made by the library itself while one of ours runs pass through.
thread_local int tDepth = 0;

// The error this fake reported last and not yet recovered from.
std::atomic<int> gPending{0};

} // namespace

extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    kmo_test::AlsaWriteFake& f = kmo_test::gAlsaWrites;
    if (tDepth > 0 || !f.on.load() || size == 0) return realWrite()(pcm, buffer, size);
    const uint32_t call = f.calls.fetch_add(1) + 1;
    const bool pipe = f.pipeEvery != 0 && call % f.pipeEvery == 0;
    if (pipe || (f.suspendEvery != 0 && call % f.suspendEvery == 0)) {
        ++f.errors;
        gPending = pipe ? -EPIPE : -ESTRPIPE;
        return gPending;
    }
    const snd_pcm_uframes_t part = size > 1 ? size / 2 : size;
    ++tDepth;
    const snd_pcm_sframes_t put = realWrite()(pcm, buffer, part);
    --tDepth;
    if (put > 0 && snd_pcm_uframes_t(put) < size) ++f.shortened;
    return put;
}

// Recovery from an error the fake made up needs nothing of the device (a
// prepare would drop what the device holds, which a real under-run has
// played already).
extern "C" int snd_pcm_recover(snd_pcm_t* pcm, int err, int silent) {
    using RecoverFn = int (*)(snd_pcm_t*, int, int);
    static const RecoverFn real = reinterpret_cast<RecoverFn>(dlsym(RTLD_NEXT, "snd_pcm_recover"));
    int expected = err;
    if (err != 0 && gPending.compare_exchange_strong(expected, 0)) {
        ++kmo_test::gAlsaWrites.recovered;
        return 0;
    }
    return real(pcm, err, silent);
}
