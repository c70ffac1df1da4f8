// The built program stopped part way, as a user stops it: Ctrl-C, SIGTERM and SIGHUP while an
// output is written leave no temporary file behind, and a terminal that passwords are typed
// on gets its echo back, however the reading ends.
#include "CliTest.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program that uses it. Running reads it to build
// the environment of its child.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;
using namespace std::chrono_literals;

/// The built program running, with its standard streams on the descriptors given, apart
/// from the test's terminal (setsid, so that a terminal opened as its input becomes its
/// controlling one) and without any display.
class Running
{
public:
    // A descriptor left at -1 leaves that stream as the test has it, and an empty workingFolder
    // keeps the test's own folder. The descriptors stay the caller's, who may close them once the
    // constructor has returned.
    struct Streams
    {
        int in = -1;
        int out = -1;
        int err = -1;
        std::string terminal; ///< a terminal's path, opened as standard input and error
        std::string workingFolder;
        std::vector<std::string> environment; ///< "NAME=value", in place of NAME's own
    };

    // Starts the program at once with args after its name, and throws if it cannot be started. The
    // object then owns the child until it has been waited for.
    Running(const std::vector<std::string>& args, const Streams& streams)
    {
        // The strings are owned here while argv holds pointers into them. The pointers are
        // gathered after the last insertion, since a growing vector would move the strings and
        // leave them dangling.
        std::vector<std::string> argStrings{Program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = streams.environment;
        // Compares names with their equals sign, so an own "TERM=x" replaces "TERM=..." but not
        // "TERMINFO=...". Every own entry needs its '=': without one the prefix would be empty and
        // match all inherited variables.
        const auto replaced = [&environment](std::string_view entry) {
            for (const std::string& own : environment)
                if (entry.starts_with(own.substr(0, own.find('=') + 1)))
                    return true;
            return false;
        };
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view name(*entry);
            if (!name.starts_with("DISPLAY=") && !name.starts_with("WAYLAND_DISPLAY=") &&
                !name.starts_with("QT_QPA_PLATFORM=") && !replaced(name))
                envp.push_back(*entry);
        }
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the child in the order they are added, so the terminal is open on
        // standard input before it is copied to standard error. It is opened after setsid and
        // without O_NOCTTY, which on Linux makes it the controlling terminal, and Ctrl-C then
        // reaches the program as SIGINT.
        if (!streams.terminal.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.terminal.c_str(),
                                             O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        }
        // These copies come after the terminal, so a descriptor given for standard error takes the
        // terminal's place there. dup2 clears close-on-exec on the copy, so the child keeps its
        // streams although the tests open the originals with O_CLOEXEC.
        for (const auto& [from, to] :
             {std::pair{streams.in, STDIN_FILENO}, std::pair{streams.out, STDOUT_FILENO},
              std::pair{streams.err, STDERR_FILENO}})
            if (from >= 0)
                posix_spawn_file_actions_adddup2(&actions, from, to);
        if (!streams.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, streams.workingFolder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // An ignored signal stays ignored across exec. Under nohup, for one, SIGHUP would be
        // ignored in the child as well, and the test would see a program that does not stop. The
        // signals are therefore set back to their default action.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // The set of signals above takes effect through POSIX_SPAWN_SETSIGDEF; without the flag it
        // would be passed over.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
        // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
        // below.
        const int spawned =
            ::posix_spawn(&m_pid, Program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + Program + ": " + std::strerror(spawned));
    }
    ~Running()
    {
        // A test that leaves early through a failed assertion still has its child running. It is
        // killed and waited for here, so that neither a process nor a zombie outlives the test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitFor();
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // The process id while the child has not been waited for, and -1 once ended() or waitFor() has
    // taken its status.
    pid_t pid() const { return m_pid; }
    /// Whether it has ended; its wait status is then status().
    bool ended()
    {
        // With WNOHANG waitpid returns 0 while the child runs. When it has ended, this call takes
        // its status, and m_pid becomes -1 so that no later call waits for or kills an id the
        // system may have given to another process.
        if (m_pid > 0 && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid <= 0;
    }
    int waitFor()
    {
        // Blocks until the child ends, and starts again when a signal to the test interrupts the
        // wait. If ended() has already taken the status, the loop does not run and the stored
        // status is returned.
        while (m_pid > 0 && ::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return m_status;
    }
    // Holds 0 until the child has been waited for, which would read as a good exit, so ask ended()
    // or waitFor() first.
    int status() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

// Owns both ends of a pipe. For drain() to finish, the test has to give up its own write end with
// closeWrite() once the child has its copy.
class Pipe
{
public:
    Pipe()
    {
        // Both ends are close-on-exec, so a started program holds just the copy put on its stream,
        // and its death closes that copy.
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
    }
    ~Pipe()
    {
        closeWrite();
        if (m_fds[0] >= 0)
            ::close(m_fds[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read() const { return m_fds[0]; }
    int write() const { return m_fds[1]; }
    void closeWrite()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        // The -1 makes a second call harmless, which the destructor depends on when the test has
        // closed this end itself. Closing the old number again could hit a descriptor opened
        // since.
        m_fds[1] = -1;
    }
    /// Everything until the other end is closed.
    std::string drain() const
    {
        std::string text;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_fds[0], buffer, sizeof buffer);
            // An interrupted read is tried again. Any other error ends the text as the end of the
            // pipe does, with what was read so far.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int m_fds[2] = {-1, -1};
};

// Words for a wait status, used in failure messages: 0 gives "exited with 0", and a death by
// signal gives "ended by" with the system's name for the signal.
std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("ended by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

/// Whether a name in the folder is hidden: a save's temporary file.
bool holdsHiddenFile(const fs::path& folder)
{
    for (const std::string& name : folderEntries(folder))
        if (name.starts_with("."))
            return true;
    return false;
}

// The signals a user or a closing session sends to stop a program. The tests of interrupted
// outputs below go through all three.
const std::vector<int> StopSignals = {SIGINT, SIGTERM, SIGHUP};

// A run that holds its output's temporary file open for as long as it is blocked: so many
// files that are not tables that their errors fill the pipe of its standard error, which is
// not read until the signal is sent.
class LongRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PROGRAM();
        tables = dir.path() / "tables";
        fs::create_directories(tables);
        // A Linux pipe holds 65536 bytes by default, so 2000 messages fill it at 33 bytes each.
        // With fewer files or a bigger pipe the program could run to its end before the signal.
        for (int i = 0; i < 2000; ++i)
            writeBytes(tables / ("broken-" + std::to_string(i) + ".dbf"), "not a table");
        output = dir.path() / "output";
        fs::create_directories(output);
    }

    /// Starts the run, waits until its temporary file is there, stops it with signal and
    /// checks that it ended by the signal, the folder as it was.
    void interrupt(const std::vector<std::string>& args, int signal)
    {
        SCOPED_TRACE(strsignal(signal));
        // The folder is recorded before the start, names and bytes, so that an older output is
        // seen to be unchanged and not just present.
        const std::vector<std::string> before = folderEntries(output);
        std::map<std::string, std::string> contents;
        for (const std::string& name : before)
            contents[name] = readBytes(output / name);
        Pipe err;
        Running::Streams streams;
        streams.err = err.write();
        Running running(args, streams);
        // The test's write end is closed after the child was started with its copy. Closed earlier
        // there would be nothing to copy, and left open it would keep drain() below waiting for
        // ever.
        err.closeWrite();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // The wait ends when the temporary file shows, when the program has ended or after a
        // minute. The assertion below tells the first from the other two.
        while (!holdsHiddenFile(output) && !running.ended() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(holdsHiddenFile(output)) << "no temporary file appeared";
        ASSERT_EQ(::kill(running.pid(), signal), 0);
        // Reading starts after the signal: any earlier and the program would no longer be blocked,
        // and might finish its output. From here on the emptied pipe lets it go on to its end, and
        // drain() returns when its copy of the write end is closed.
        err.drain();
        const int status = running.waitFor();
        // The program has to die of the signal itself. An ordinary exit with 130, the number a
        // shell shows for SIGINT, would not pass, since the caller could not tell that it was
        // stopped.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describeStatus(status);
        EXPECT_EQ(folderEntries(output), before);
        for (const std::string& name : before)
            EXPECT_EQ(readBytes(output / name), contents[name]) << name;
    }

    TempDir dir;
    fs::path tables;
    fs::path output;
};

TEST_F(LongRun, AStoppedOutputLeavesNoTemporaryFileAndTheOldFileAsItWas)
{
    // The signals are tried one after the other on this same file. Each run has to leave it as it
    // was, so the next starts from the same state.
    writeBytes(output / "dictionary.html", "an older dictionary\r\n");
    for (const int signal : StopSignals)
        interrupt({"document", "-o", (output / "dictionary.html").string(), tables.string()},
                  signal);
}

TEST_F(LongRun, AStoppedSplitLeavesNoTemporaryFile)
{
    // For a split the output is the folder itself, empty at the start, so it has to be empty again
    // after each signal.
    for (const int signal : StopSignals)
        interrupt({"document", "--split", output.string(), tables.string()}, signal);
}

TEST(Interrupted, AnUpdateStoppedWhileItWritesLeavesTheDictionaryAndNoTemporaryFile)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT"})
        copyInto(testTablesDir() / "dictionary" / "before" / name, dir.path());
    ProcessOptions here;
    here.workingFolder = dir.path().string();
    // The table is named relative to the folder, so that the later update finds it there after the
    // newer version has been copied over it.
    ASSERT_EQ(runTabledoc({"document", "-o", "dict.html", "CUSTOMER.DBF"}, here).exitCode, 0);
    // Notes below the page, kept byte for byte, make the file long enough to be caught while
    // it is written.
    std::string text = readBytes(dir.path() / "dict.html");
    const std::string note = "<p>Notes kept with the dictionary, line after line.</p>\r\n";
    // The loop stops at the first length of 64 MiB or more, less than one note beyond it.
    // Reserving one note extra therefore spares any reallocation on the way.
    text.reserve(text.size() + (std::size_t{64} << 20) + note.size());
    while (text.size() < (std::size_t{64} << 20))
        text += note;
    writeBytes(dir.path() / "dict.html", text);
    // The newer table takes the place of the documented one, so the update has changes to write
    // and does not end without making its temporary file.
    for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT"})
        copyInto(testTablesDir() / "dictionary" / "after" / name, dir.path());
    const std::vector<std::string> before = folderEntries(dir.path());

    for (const int signal : StopSignals) {
        SCOPED_TRACE(strsignal(signal));
        // inotify queues the creation of a file even if the file is gone a moment later, which a
        // look at the folder could miss. The watch is set before the program starts, so the event
        // cannot come too early, and a new one for each signal holds no events of the run before.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        Running::Streams streams;
        streams.in = streams.out = streams.err = devNull;
        streams.workingFolder = dir.path().string();
        Running running({"update", "--drop-removed", "dict.html"}, streams);
        bool sent = false;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!sent && !running.ended() && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{watch, POLLIN, 0};
            // Waits at most 10 ms at a time, so that the loop notices soon when the program has
            // ended or the deadline has passed.
            if (::poll(&ready, 1, 10) <= 0)
                continue;
            // The buffer is read as inotify_event records, so it needs their alignment. One read
            // may bring several.
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got && !sent;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The temporary file is known by its name, the output's with a dot before it and
                // more after it. The signal goes out within this same pass, since the time for the
                // 64 MiB to be written is all there is.
                if (event->len > 0 && std::string_view(event->name).starts_with(".dict.html."))
                    sent = ::kill(running.pid(), signal) == 0;
                // A record is followed by len bytes of name, padding included. With a header of 16
                // bytes and a len of 16 the next record starts 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        ::close(devNull);
        ASSERT_TRUE(sent) << "the update " << describeStatus(running.waitFor())
                          << " before its temporary file was seen";
        const int status = running.waitFor();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << describeStatus(status);
        EXPECT_EQ(folderEntries(dir.path()), before);
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both texts of 64 MiB
        // on a failure.
        EXPECT_TRUE(readBytes(dir.path() / "dict.html") == text) << "the dictionary changed";
    }
}

#ifdef TABLEDOC_SIGNAL_ON_CREATE
/// Whether the program at path is linked dynamically, so that a library preloaded into it
/// takes the place of the system's functions: an ELF file with a program interpreter.
bool linkedDynamically(const std::string& path)
{
    const std::string bytes = readBytes(path);
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header)
        return false;
    // The header is copied out, as the bytes of a string need not be aligned for it.
    std::memcpy(&header, bytes.data(), sizeof header);
    // Anything that is not a 64-bit ELF file counts as not dynamically linked, and the test that
    // asks is then skipped.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return false;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        // The entries lie phentsize bytes apart from phoff on. With the usual 64-byte header
        // followed by 56-byte entries, the third is at 64 + 2 * 56 = 176. An entry reaching past
        // the end of the file ends the search.
        const std::size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof entry > bytes.size())
            return false;
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        // PT_INTERP names the dynamic loader, and it is the loader that acts on LD_PRELOAD.
        if (entry.p_type == PT_INTERP)
            return true;
    }
    return false;
}

// The signal falls right after the temporary file is created, before the program's next
// instruction: a signal sent from outside falls there only now and then.
TEST(Interrupted, ASignalTheMomentTheTemporaryFileIsCreatedLeavesNoTemporaryFile)
{
    REQUIRE_PROGRAM();
    if (!linkedDynamically(Program))
        GTEST_SKIP() << Program << " is linked statically: no library can be preloaded into it";
    TempDir dir;
    for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT"})
        copyInto(testTablesDir() / "dictionary" / "before" / name, dir.path());
    ProcessOptions here;
    here.workingFolder = dir.path().string();
    ASSERT_EQ(runTabledoc({"document", "-o", "dict.html", "CUSTOMER.DBF"}, here).exitCode, 0);
    const std::string dictionary = readBytes(dir.path() / "dict.html");
    // The table changed since, so that the update writes.
    for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT"})
        copyInto(testTablesDir() / "dictionary" / "after" / name, dir.path());
    // The folder for the split is made before the entries are recorded, so that it belongs to the
    // expected state. It has to be empty after every run.
    fs::create_directories(dir.path() / "pages");
    const std::vector<std::string> before = folderEntries(dir.path());

    // The library preloaded comes before the sanitizer's runtime, which it does not replace.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Options already set are kept and the new one is added after a colon: "detect_leaks=0"
    // becomes "detect_leaks=0:verify_asan_link_order=0". Without it AddressSanitizer stops a
    // program in which another library is loaded ahead of its runtime.
    const std::string asanOptions = std::string("ASAN_OPTIONS=") +
                                    (sanitizerOptions != nullptr ? sanitizerOptions : "") +
                                    ":verify_asan_link_order=0";
    // An update, an existing output replaced, a new output and a split. A command needs at least
    // three words, because the trace below prints the third. With three signals this makes twelve
    // runs, all starting from the same folder.
    const std::vector<std::vector<std::string>> commands = {
        {"update", "--drop-removed", "dict.html"},
        {"document", "-o", "dict.html", "--force", "CUSTOMER.DBF"},
        {"document", "-o", "new.html", "CUSTOMER.DBF"},
        {"document", "--split", "pages", "CUSTOMER.DBF"},
    };
    for (const int signal : StopSignals)
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " in " + command[0] + " " + command[2]);
            const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            Running::Streams streams;
            streams.in = streams.out = streams.err = devNull;
            streams.workingFolder = dir.path().string();
            // The library learns from its variable which signal to raise. The test sends none
            // itself and just waits for the end.
            streams.environment = {std::string("LD_PRELOAD=") + TABLEDOC_SIGNAL_ON_CREATE,
                                   "TABLEDOC_SIGNAL_ON_CREATE=" + std::to_string(signal),
                                   asanOptions};
            Running running(command, streams);
            ::close(devNull);
            const int status = running.waitFor();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << describeStatus(status);
            EXPECT_EQ(folderEntries(dir.path()), before);
            EXPECT_EQ(folderEntries(dir.path() / "pages"), std::vector<std::string>{});
            EXPECT_TRUE(readBytes(dir.path() / "dict.html") == dictionary)
                << "the dictionary changed";
        }
}
#endif

// A pseudo-terminal: the master end the test types on, the terminal's own end kept open to
// look at its settings.
class Terminal
{
public:
    Terminal()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test,
        // where a typed Ctrl-C could stop the test itself. The other end can be opened only after
        // grantpt and unlockpt.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        m_path = ::ptsname(m_master);
        // Held open for the whole test. The settings can then be read after the program has ended,
        // and the master end reports no hang-up at that moment, so poll in waitFor() times out and
        // lets ended() be asked.
        m_terminal = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_terminal < 0)
            throw std::runtime_error("cannot open " + m_path);
    }
    ~Terminal()
    {
        ::close(m_terminal);
        ::close(m_master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& path() const { return m_path; }
    bool echoes() const
    {
        // Zeroed first, so that a failed tcgetattr reads as a terminal without echo and not as
        // chance bits.
        termios settings{};
        ::tcgetattr(m_terminal, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    void type(std::string_view keys) const
    {
        // What is written on the master end arrives as if from the keyboard, control characters
        // included. The assertion leaves this method alone; the calling test goes on.
        ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    /// What the program wrote on the terminal, read until text shows or the program ends.
    bool waitFor(std::string_view text, Running& running)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // The text read is kept from call to call, so words that were already shown are found
        // without waiting.
        while (m_shown.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd ready{m_master, POLLIN, 0};
            // Whether the program has ended is asked only when nothing came for 20 ms, so its last
            // words are read before the wait is given up.
            if (::poll(&ready, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(m_master, buffer, sizeof buffer);
                if (got > 0)
                    m_shown.append(buffer, static_cast<std::size_t>(got));
            } else if (running.ended()) {
                return false;
            }
        }
        return true;
    }
    const std::string& shown() const { return m_shown; }

private:
    int m_master = -1;
    int m_terminal = -1;
    std::string m_path;
    std::string m_shown;
};

// Part of what the program writes on the terminal once it is ready to read. The tests take it as
// the sign that the echo is off and typing can begin.
constexpr std::string_view Prompt = "reading passwords from the terminal";

std::string salaries()
{
    return (examplesDir() / "SALARIES.DB").string();
}

TEST(PasswordsTyped, TheTerminalGetsItsEchoBackWhenTheProgramIsStopped)
{
    REQUIRE_PROGRAM();
    struct Case
    {
        std::string how;
        int signal;
        // Ctrl-C takes the way through the terminal driver, which turns the key into SIGINT for
        // the foreground process. The other two are sent to the process directly.
        bool byKey; ///< typed on the terminal rather than sent
    };
    for (const Case& c : {Case{"Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false},
                          Case{"SIGHUP", SIGHUP, false}}) {
        SCOPED_TRACE(c.how);
        Terminal terminal;
        // The echo has to be on beforehand, or finding it on at the end would say nothing about
        // its being restored.
        ASSERT_TRUE(terminal.echoes());
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        Running::Streams streams;
        // Standard output goes elsewhere, so the terminal carries just standard error and the
        // prompt is not mixed with a document.
        streams.out = devNull;
        streams.terminal = terminal.path();
        Running running({"document", "--password-file", "-", salaries()}, streams);
        ::close(devNull);
        // A signal sent before the prompt could come while the echo is still on, and the test
        // would pass without the restoring being tried.
        ASSERT_TRUE(terminal.waitFor(Prompt, running)) << terminal.shown();
        EXPECT_FALSE(terminal.echoes()) << "a password typed would show";
        // No newline follows, so the line is unfinished and the program is still waiting in its
        // read when it is stopped.
        terminal.type("half a passw");
        if (c.byKey)
            terminal.type("\x03");
        else
            ASSERT_EQ(::kill(running.pid(), c.signal), 0);
        const int status = running.waitFor();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << describeStatus(status);
        EXPECT_TRUE(terminal.echoes()) << "the terminal was left without echo";
    }
}

TEST(PasswordsTyped, OneCtrlDAtTheStartOfALineEndsTheList)
{
    REQUIRE_PROGRAM();
    Terminal terminal;
    TempDir dir;
    const std::string page = dir.file("page.html");
    // The page goes to a file, so it can be compared byte for byte and does not mix with what the
    // terminal shows.
    const int out = ::open(page.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    Running::Streams streams;
    streams.out = out;
    streams.terminal = terminal.path();
    Running running({"document", "--password-file", "-", salaries()}, streams);
    ::close(out);
    ASSERT_TRUE(terminal.waitFor(Prompt, running)) << terminal.shown();
    // A password that does not fit comes first, so the list has to be tried beyond its first entry
    // before the table opens.
    terminal.type("wrong one\n");
    terminal.type("tabledoc\n");
    // Ctrl-D on an empty line makes the pending read return nothing, which is the end of input. It
    // follows a newline here, so a single one has to do.
    terminal.type("\x04");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Waits with a deadline instead of waitFor(), because a program that wanted a second Ctrl-D
    // would block the test for ever. In that case the assertion fails and the destructor of
    // running kills it.
    while (!running.ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(running.ended()) << "still waiting for more passwords after one Ctrl-D";
    // Both sides go through describeStatus, so a failure reads "exited with 1" rather than a raw
    // wait status of 256.
    EXPECT_EQ(describeStatus(running.status()), describeStatus(0));
    // Passwords typed by hand have to give the same page as the same two passwords handed to
    // windowDocument directly.
    EXPECT_EQ(readBytes(page), windowDocument({salaries()}, {"wrong one", "tabledoc"}));
    EXPECT_TRUE(terminal.echoes());
    EXPECT_EQ(terminal.shown().find("tabledoc\r\n"), std::string::npos) << "the password showed";
}

} // namespace
