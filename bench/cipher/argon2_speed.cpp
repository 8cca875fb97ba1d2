// Argon2id v1.3 by each Debian library that computes it, at one cost, on this CPU: the
// processor time of the whole process (every thread) per 1 KiB block and pass, the wall
// time, and whether each key is the same as libargon2's. libsodium computes one lane only.
#include <argon2.h>
#include <gcrypt.h>
#include <sodium.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Argon2 mixes the output length into its first hash, so every library must be asked for this same
// length or the keys could not match.
constexpr std::size_t key_size = 32;
const char password[] = "correct horse battery staple";
// The 16 bytes are also the exact size crypto_pwhash expects: it takes the salt without a length.
const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// memory_kib is the total for the whole computation, shared by the lanes, not an amount for each
// lane.
struct Cost {
    unsigned passes, memory_kib, lanes;
};

using Key = std::vector<unsigned char>;

// User plus system time, so page faults on the big buffer count too. RUSAGE_SELF covers threads
// that have already been joined, which is why the work of the lanes is still seen after a
// derivation returns.
double processor_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Key by_libargon2(const Cost& cost) {
    Key key(key_size);
    // Zeroed, so the secret and the associated data are absent and the library uses its own
    // allocator.
    argon2_context context{};
    context.out = key.data();
    context.outlen = key_size;
    // The cast only fits the field's type. The default flags do not ask the library to wipe the
    // password, which would be a write to a const array.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password));
    context.pwdlen = std::strlen(password);
    context.salt = const_cast<std::uint8_t*>(salt);
    context.saltlen = sizeof salt;
    context.t_cost = cost.passes;
    context.m_cost = cost.memory_kib;
    context.lanes = cost.lanes;
    context.threads = cost.lanes;
    context.version = ARGON2_VERSION_13;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) std::exit(1);
    return key;
}

// libgcrypt's jobs, one thread each, joined at the end of each slice.
struct Jobs {
    std::vector<std::thread> threads;
};

// Returns as soon as the thread has started; wait_all is what guarantees that the job has ended.
int dispatch(void* context, gcry_kdf_job_fn_t job, void* job_data) {
    static_cast<Jobs*>(context)->threads.emplace_back(job, job_data);
    return 0;
}

int wait_all(void* context) {
    auto& jobs = *static_cast<Jobs*>(context);
    for (auto& thread : jobs.threads) thread.join();
    // The same Jobs serves every slice. Threads left here would be joined a second time at the
    // next slice, and join throws on a thread that is no longer joinable. With 3 passes of 4
    // slices there are 12 such rounds.
    jobs.threads.clear();
    return 0;
}

Key by_libgcrypt(const Cost& cost) {
    Key key(key_size);
    // The order is fixed by libgcrypt: key length, passes, memory in KiB, lanes.
    const unsigned long parameters[4] = {key_size, cost.passes, cost.memory_kib, cost.lanes};
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, parameters, 4, password, std::strlen(password),
                      salt, sizeof salt, nullptr, 0, nullptr, 0) != 0)
        std::exit(1);
    Jobs jobs;
    // Holds a pointer to jobs, so jobs must outlive gcry_kdf_compute.
    const gcry_kdf_thread_ops_t operations{&jobs, dispatch, wait_all};
    // With one lane no thread operations are given, and the work runs on the calling thread
    // without the cost of starting others. The key is fetched only if the computation succeeded.
    if (gcry_kdf_compute(handle, cost.lanes > 1 ? &operations : nullptr) != 0 ||
        gcry_kdf_final(handle, key_size, key.data()) != 0)
        std::exit(1);
    gcry_kdf_close(handle);
    return key;
}

Key by_libsodium(const Cost& cost) {
    Key key(key_size);
    // crypto_pwhash has no lanes argument, so any other count ends the program instead of giving a
    // key that cannot match. It wants bytes: 524288 KiB becomes 536870912. Widening before the
    // multiplication keeps 4 GiB, 4194304 KiB, from wrapping to 0 in 32 bits.
    if (cost.lanes != 1 || crypto_pwhash(key.data(), key_size, password, std::strlen(password), salt, cost.passes,
                                         std::size_t{cost.memory_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        std::exit(1);
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned passes = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 3;
    const unsigned memory_kib = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 512 * 1024;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    // sodium_init returns 1 when already initialised, so only a negative value is a failure.
    // gcry_check_version also initialises libgcrypt and has to come before its other calls.
    if (sodium_init() < 0 || !gcry_check_version(GCRYPT_VERSION)) return 1;
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    struct Library {
        const char* name;
        std::function<Key(const Cost&)> derive;
        // Whether more than one lane is possible; main skips the library at 4 lanes when this is
        // false, as its derive would exit.
        bool lanes;
    } libraries[] = {
        {"libargon2", by_libargon2, true},
        {"libgcrypt", by_libgcrypt, true},
        {"libsodium", by_libsodium, false},
    };
    std::printf("%u passes, %u KiB; the best of %d runs\n", passes, memory_kib, runs);
    std::printf("%-10s %5s %14s %12s %10s\n", "library", "lanes", "ns per block", "processor s", "wall s");
    for (unsigned lanes : {1u, 4u}) {
        const Cost cost{passes, memory_kib, lanes};
        // Computed outside the timed runs; libargon2's own runs are compared with it as well.
        const Key reference = by_libargon2(cost);
        for (const Library& library : libraries) {
            if (lanes > 1 && !library.lanes) continue;
            double best_processor = 1e9, best_wall = 1e9;
            bool same = true;
            for (int run = 0; run < runs; ++run) {
                // The processor time is read outside the wall clock's interval at both ends, so
                // reading it adds nothing to the wall time.
                const double processor = processor_seconds();
                const auto start = std::chrono::steady_clock::now();
                const Key key = library.derive(cost);
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The two minima are kept apart and may come from different runs.
                best_processor = std::min(best_processor, processor_seconds() - processor);
                best_wall = std::min(best_wall, wall);
                same = same && key == reference;
            }
            // Argon2 rounds the memory down to a multiple of 4 blocks per lane. For 1000 KiB and 4
            // lanes that is 1000 / 16 = 62, times 16 = 992 blocks, so 3 passes fill 2976.
            const double blocks = double(passes) * (memory_kib / (4 * lanes) * 4 * lanes);
            std::printf("%-10s %5u %14.0f %12.3f %10.3f %s\n", library.name, lanes, best_processor * 1e9 / blocks,
                        best_processor, best_wall, same ? "same key" : "DIFFERENT KEY");
        }
    }
}
