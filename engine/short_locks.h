// Locks for the folder walk's critical sections, which last well under a microsecond: far
// less than putting a thread to sleep and waking it. Threading: as any mutex.
#pragma once
#include <pthread.h>

#include <atomic>

namespace dorvale {

// Spins a little before it sleeps. Works with std::condition_variable_any.
class TAdaptiveMutex {
public:
    TAdaptiveMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&FMutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~TAdaptiveMutex() { pthread_mutex_destroy(&FMutex); }
    TAdaptiveMutex(const TAdaptiveMutex&) = delete;
    TAdaptiveMutex& operator=(const TAdaptiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&FMutex); }
    bool try_lock() { return pthread_mutex_trylock(&FMutex) == 0; }
    void unlock() { pthread_mutex_unlock(&FMutex); }

private:
    pthread_mutex_t FMutex;
};

// Never sleeps: for a few loads and stores between two threads.
class TSpinLock {
public:
    void lock() {
        while (FFlag.test_and_set(std::memory_order_acquire))
            while (FFlag.test(std::memory_order_relaxed)) {
            }
    }
    void unlock() { FFlag.clear(std::memory_order_release); }

private:
    std::atomic_flag FFlag;
};

}  // namespace dorvale
