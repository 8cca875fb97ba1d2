// The parts of the work an Enter that fills a journal block does beyond a plain line,
// each timed alone, untraced, in a file in FOLDER: the write of a 533-byte record, the
// key's renewal (the persistent keyring fetched, a key's timeout set), the wake of a
// writer thread that then runs fdatasync, the same short stretch of terminal-like work
// (polls and writes to a pipe) right after that wake and with no wake, and a 64 KiB
// run of locked memory made and dropped. Prints the median and maximum of RUNS (default
// 25) of each in microseconds, one a line. Built and run by bench/journal/enter.sh:
//
//   block_costs FOLDER [RUNS]
#define _GNU_SOURCE

#include <fcntl.h>
#include <keyutils.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { most_runs = 200 };

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t work = PTHREAD_COND_INITIALIZER;
static long asked, done;
static int file = -1;

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void* writer(void* unused) {
    (void)unused;
    pthread_mutex_lock(&mutex);
    for (;;) {
        while (asked == done) pthread_cond_wait(&work, &mutex);
        if (asked < 0) break;
        long target = asked;
        pthread_mutex_unlock(&mutex);
        fdatasync(file);
        pthread_mutex_lock(&mutex);
        done = target;
    }
    pthread_mutex_unlock(&mutex);
    return NULL;
}

static void wake_writer(void) {
    pthread_mutex_lock(&mutex);
    ++asked;
    pthread_mutex_unlock(&mutex);
    pthread_cond_signal(&work);
}

// What the main thread does next, much as drawing an echo: polls and small writes.
static double terminal_work(int pipe_out, int pipe_in) {
    char bytes[64];
    memset(bytes, 'x', sizeof bytes);
    double start = now_us();
    for (int k = 0; k < 4; ++k) {
        struct pollfd p = {pipe_in, POLLIN, 0};
        poll(&p, 1, 0);
        if (write(pipe_out, bytes, sizeof bytes) < 0) perror("write");
    }
    double took = now_us() - start;
    while (read(pipe_in, bytes, sizeof bytes) > 0) {
    }
    return took;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static void report(const char* what, double* values, int runs) {
    qsort(values, (size_t)runs, sizeof *values, by_value);
    printf("%-44s median %7.1f us  max %7.1f us\n", what, values[runs / 2], values[runs - 1]);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    int runs = argc > 2 ? atoi(argv[2]) : 25;
    if (runs < 1 || runs > most_runs) runs = 25;
    char path[4096];
    snprintf(path, sizeof path, "%s/.block-costs", argv[1]);
    file = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        perror(path);
        return 1;
    }
    unlink(path);
    char record[533];
    memset(record, 0x5a, sizeof record);
    if (write(file, record, 200) != 200 || fdatasync(file) != 0) {
        perror("write");
        return 1;
    }
    int pipes[2];
    if (pipe2(pipes, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
    unsigned char secret[32] = {1};
    key_serial_t keyring = keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
    if (keyring < 0) keyring = KEY_SPEC_USER_KEYRING;
    key_serial_t key = add_key("user", "kelu-bench:block-costs", secret, sizeof secret, keyring);
    if (key < 0) {
        perror("add_key");
        return 1;
    }
    pthread_t thread;
    pthread_create(&thread, NULL, writer, NULL);

    double written[most_runs], renewed[most_runs], woken[most_runs], after_wake[most_runs], quiet[most_runs],
        locked[most_runs];
    for (int run = 0; run < runs; ++run) {
        quiet[run] = terminal_work(pipes[1], pipes[0]);
        double t0 = now_us();
        if (write(file, record, sizeof record) != (ssize_t)sizeof record) perror("write");
        double t1 = now_us();
        keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
        keyctl_set_timeout(key, 30u * 24 * 3600);
        double t2 = now_us();
        wake_writer();
        double t3 = now_us();
        after_wake[run] = terminal_work(pipes[1], pipes[0]);
        written[run] = t1 - t0;
        renewed[run] = t2 - t1;
        woken[run] = t3 - t2;
        double t4 = now_us();
        void* memory = mmap(NULL, 65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        madvise(memory, 65536, MADV_DONTDUMP);
        mlock(memory, 65536);
        double t5 = now_us();
        munlock(memory, 65536);
        munmap(memory, 65536);
        locked[run] = t5 - t4;
        // Past the slowest sync, so that each run starts with the writer idle.
        usleep(100 * 1000);
    }
    pthread_mutex_lock(&mutex);
    asked = -1;
    pthread_mutex_unlock(&mutex);
    pthread_cond_signal(&work);
    pthread_join(thread, NULL);
    keyctl_invalidate(key);

    report("write of a 533-byte record", written, runs);
    report("keyctl GET_PERSISTENT + SET_TIMEOUT", renewed, runs);
    report("writer woken (mutex, condition signal)", woken, runs);
    report("4 polls + pipe writes, right after the wake", after_wake, runs);
    report("4 polls + pipe writes, no wake", quiet, runs);
    report("64 KiB locked: mmap + madvise + mlock", locked, runs);
    return 0;
}
