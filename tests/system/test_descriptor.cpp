// Reads and writes made whole: over a pipe that delivers a piece at a time, and through a
// signal that interrupts them, in a child process so that its signal handling stays there.
#include "Descriptor.h"
#include "Processes.h"
#include "TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace tabledoc;

namespace {

// An empty handler is enough: an ignored signal would interrupt nothing, and the default action of
// SIGALRM would end the process.
void noteSignal(int) {}

// SIGALRM every 2 ms, handled without SA_RESTART so that a blocked read or write is
// interrupted; taken only by the calling thread.
void interruptEvery2ms()
{
    struct sigaction action
    {
    };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    // The first pair is the repeat interval and the second the first expiry, both in seconds and
    // microseconds. A zero interval would fire only once, and a zero expiry would leave the timer
    // off.
    const itimerval every{{0, 2000}, {0, 2000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
}

// A thread that takes no SIGALRM, so that the signals go to the thread under test.
template <class Body>
std::thread quietThread(Body body)
{
    // A new thread inherits the mask of the thread that creates it, so SIGALRM is blocked before
    // the start and the caller's mask put back after it. Blocking inside body would leave a moment
    // in which the new thread could take the signal.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &alarm, &before);
    std::thread thread(body);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

TEST(Descriptor, AReadGathersThePiecesOfAPipeThroughSignalsUpToItsEnd)
{
    // Each failure has its own exit status, which tells the parent which step went wrong.
    const int status = test::runInChild([] {
        int ends[2];
        if (::pipe(ends) != 0)
            return 10;
        system::UniqueFd in(ends[0]);
        system::UniqueFd out(ends[1]);
        // The pauses make the reader block between pieces, long enough for several signals to
        // arrive during one read.
        std::thread writer = quietThread([&out] {
            for (const char* piece : {"ab", "cde", "f", "gh"}) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (system::writeFully(out.get(), piece) != 0)
                    return;
            }
            // Closing the last write end is what gives the reader its end of file; without it the
            // second read would wait for two more bytes.
            out.reset();
        });
        interruptEvery2ms();
        char bytes[16] = {};
        // The five bytes need both "ab" and "cde". The next call asks for ten but gets the three
        // of "f" and "gh" before the end, and the last one finds nothing and gives 0, not an
        // error.
        const std::optional<std::size_t> first = system::readFully(in.get(), bytes, 5);
        const std::optional<std::size_t> rest = system::readFully(in.get(), bytes + 5, 10);
        const std::optional<std::size_t> end = system::readFully(in.get(), bytes, 1);
        writer.join();
        if (first != 5u || rest != 3u || end != 0u)
            return 11;
        return std::string(bytes, 8) == "abcdefgh" ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
}

TEST(Descriptor, AWriteLargerThanThePipeGoesWholeThroughSignalsAndTellsAClosedEnd)
{
    const int status = test::runInChild([] {
        ::signal(SIGPIPE, SIG_IGN);
        // With SIGPIPE ignored above, a write to a pipe without a reader returns EPIPE instead of
        // ending the child.
        int ends[2];
        if (::pipe(ends) != 0)
            return 10;
        system::UniqueFd in(ends[0]);
        system::UniqueFd out(ends[1]);
        // 1 MiB is more than a pipe holds by default, so the write has to block and go on in parts
        // as the slow reader drains it.
        const std::string bytes(1 << 20, 'x');
        std::size_t received = 0;
        std::thread reader = quietThread([&] {
            char piece[4096];
            // Zero, the end of the pipe, ends the loop; an error is nonzero and so is tested
            // inside.
            while (const ssize_t got = system::readOnce(in.get(), piece, sizeof piece)) {
                if (got < 0)
                    return;
                received += static_cast<std::size_t>(got);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        interruptEvery2ms();
        const int written = system::writeFully(out.get(), bytes);
        // The reader stops only at the end of the pipe, so the write end must be closed before the
        // join.
        out.reset();
        reader.join();
        if (written != 0 || received != bytes.size())
            return 11;
        int again[2];
        if (::pipe(again) != 0)
            return 12;
        ::close(again[0]);
        system::UniqueFd closed(again[1]);
        return system::writeFully(closed.get(), "lost") == EPIPE ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
}

TEST(Descriptor, AReadAtAnOffsetLeavesThePositionAndStopsAtTheEnd)
{
    test::TempDir dir;
    test::writeBytes(dir.file("digits"), "0123456789");
    const system::UniqueFd fd(::open(dir.file("digits").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    char bytes[8] = {};
    // Four bytes from offset 3 are "3456"; eight from offset 7 run into the end of the ten-byte
    // file and give the three of "789".
    EXPECT_EQ(system::readFullyAt(fd.get(), 3, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "3456");
    EXPECT_EQ(system::readFullyAt(fd.get(), 7, bytes, 8), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
    // This read starts at "0", which shows that the two reads at an offset did not move the
    // descriptor's position.
    EXPECT_EQ(system::readFully(fd.get(), bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "01");
    // A failure is an empty optional, distinct from the 0 of an end of file, with the cause left
    // in errno.
    EXPECT_FALSE(system::readFully(-1, bytes, 1));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
