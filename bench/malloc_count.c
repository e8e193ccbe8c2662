/* Counts the calls of the C allocator in every process that preloads it,
 * for bench/request_costs.py:
 *
 *   cc -shared -fPIC -O2 -o malloc_count.so malloc_count.c
 *   OXA_MALLOC_COUNT_FILE=counts LD_PRELOAD=./malloc_count.so program
 *
 * The file (one page, zero-filled, made by the caller) holds slots of
 * (pid, allocations): each process claims a slot on its first allocation,
 * after its constructor has mapped the file, and so does each process it
 * forks. An allocation is a call of malloc, calloc, realloc, memalign,
 * posix_memalign, aligned_alloc, valloc or pvalloc (C++'s new ends in
 * malloc); free is not counted. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>
#include <pthread.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void* __libc_valloc(size_t);
extern void* __libc_pvalloc(size_t);

#define COUNT_FILE_SIZE 4096

struct slot {
    long pid;
    unsigned long allocations;
};

static struct slot* slots;
static struct slot* own;

static void forget_slot(void)
{
    own = NULL;
}

__attribute__((constructor)) static void map_count_file(void)
{
    const char* path = getenv("OXA_MALLOC_COUNT_FILE");
    if (!path)
        return;
    const int descriptor = open(path, O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return;
    void* page = mmap(NULL, COUNT_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    close(descriptor);
    if (page == MAP_FAILED)
        return;
    pthread_atfork(NULL, NULL, forget_slot);
    slots = page;
}

static void count(void)
{
    if (!slots)
        return;
    if (!own) {
        /* The pid is read once per process (after a fork, again). */
        const int saved = errno;
        const long pid = getpid();
        errno = saved;
        const size_t count = COUNT_FILE_SIZE / sizeof(struct slot);
        for (size_t index = 0; index < count && !own; ++index) {
            long expected = 0;
            if (__atomic_compare_exchange_n(&slots[index].pid, &expected, pid, 0, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE) || expected == pid)
                own = &slots[index];
        }
        if (!own)
            return;
    }
    __atomic_fetch_add(&own->allocations, 1, __ATOMIC_RELAXED);
}

void* malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}

void* calloc(size_t count_i, size_t size)
{
    count();
    return __libc_calloc(count_i, size);
}

void* realloc(void* pointer, size_t size)
{
    count();
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size)
{
    count();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* memory = __libc_memalign(alignment, size);
    if (!memory)
        return ENOMEM;
    *pointer = memory;
    return 0;
}

void* valloc(size_t size)
{
    count();
    return __libc_valloc(size);
}

void* pvalloc(size_t size)
{
    count();
    return __libc_pvalloc(size);
}
