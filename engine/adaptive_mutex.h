// A mutex that spins a little before it sleeps. The folder walk's critical sections last well
// under a microsecond, far less than putting a thread to sleep and waking it. Works with
// std::condition_variable_any. Threading: as any mutex.
#pragma once
#include <pthread.h>

namespace dorvale {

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

}  // namespace dorvale
