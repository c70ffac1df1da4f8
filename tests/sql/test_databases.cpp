// The SQL export loaded into real databases: SQLite, and a PostgreSQL and a MariaDB server
// that each test starts itself in a temporary folder, listening on a Unix socket only, and
// always stops. The samples, the fixtures and the test tables, every cell described with
// hostile text; the comments are read back from the catalogues. A test is skipped, saying
// so, only where the database's programs are not installed.
#include "ExportTest.h"
#include "JsonValue.h"

#include <cstdlib>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// A program on PATH, or in one of the folders given; empty when there is none.
std::string findProgram(const std::string& name, const std::vector<std::string>& folders = {})
{
    // The folders of PATH come first and the given ones after them, so a program on PATH wins over
    // one of the same name elsewhere.
    std::vector<std::string> places;
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        std::size_t start = 0;
        // The loop also runs when start equals the length, which takes in a last entry without a
        // colon; start then passes the length and the loop ends.
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            places.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    places.insert(places.end(), folders.begin(), folders.end());
    for (const std::string& place : places) {
        const fs::path candidate = fs::path(place) / name;
        // Empty entries of PATH are passed over, as they would make the candidate relative to the
        // current folder.
        if (!place.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Debian keeps PostgreSQL's server programs in a folder of their version.
std::vector<std::string> postgresFolders()
{
    std::vector<std::string> folders;
    // Iterating over a folder that does not exist would throw, so without it the list stays empty
    // and the search goes on with PATH alone.
    if (fs::is_directory("/usr/lib/postgresql"))
        for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/postgresql"))
            folders.push_back((entry.path() / "bin").string());
    // Sorting through reverse iterators leaves the list in descending order of text. With folders
    // 15 and 17, the one of 17 comes first, and findProgram takes the first match.
    std::sort(folders.rbegin(), folders.rend());
    return folders;
}

// The servers refuse to run as the superuser: they run as "nobody" then, in a folder it owns.
const bool AsRoot = ::geteuid() == 0;

// Gives the server's folder to the user the server will run as; without superuser rights nothing
// has to change. The folder has to lie directly in the test's temporary folder, since its parent's
// mode is changed. A failed ASSERT returns from this function only, not from the test that called
// it.
void handToServer(const fs::path& folder)
{
    if (!AsRoot)
        return;
    // Its way in: the test's own folder lets others pass through, and no more.
    ASSERT_EQ(::chmod(folder.parent_path().c_str(), 0711), 0);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // As the owner, the server's user can create the data folder, the log and the socket in here.
    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

ProcessResult runServerProgram(const std::string& program, std::vector<std::string> args)
{
    ProcessOptions options;
    // The limit covers the whole life of the MariaDB server too, because that program stays in the
    // foreground of this call.
    options.limit = std::chrono::seconds(120);
    if (AsRoot) {
        // The real program becomes an argument of runuser. The "--" ends runuser's own options, so
        // that those of the server program are passed on unread.
        args.insert(args.begin(), {"-u", "nobody", "--", program});
        // runuser may lie in a system folder that is not on an ordinary PATH, so those folders are
        // given as well.
        return runProcess(findProgram("runuser", {"/usr/sbin", "/sbin"}), args, options);
    }
    return runProcess(program, args, options);
}

// The dictionary of every table the tests know, described, and its export as SQL and JSON.
struct Exported
{
    std::string sql;
    JsonValue json;
    // The number of tables a database should hold after loading, as tables without fields are left
    // out of the count.
    std::size_t tablesWithFields = 0;
    // The number of column comments a catalogue should give back.
    std::size_t describedFields = 0;
};

// Runs the program twice over the same dictionary: the SQL is what gets loaded, and the JSON is
// the reference that the database's answers are compared with. The checks in here are EXPECTs,
// because an ASSERT cannot be used in a function that returns a value.
Exported exportFor(const TempDir& dir, const std::string& dialect)
{
    std::vector<std::string> tables = tablesIn(examplesDir(), false);
    // These calls get the list made from the samples and add their own tables to it, so one
    // dictionary covers all three folders.
    tablesIn(fixturesDir(), true, tables);
    tablesIn(testTablesDir(), true, tables);
    writeBytes(dir.file("dictionary.html"), describedDictionary(tables));
    // Both exports are given this file, so that protected tables open without a prompt.
    writeBytes(dir.file("keys.txt"), "tabledoc\n");
    Exported exported;
    const ProcessResult sql =
        runTabledoc({"export", "-f", "sql", "--dialect", dialect, "--password-file",
                     dir.file("keys.txt"), dir.file("dictionary.html")});
    EXPECT_EQ(sql.exitCode, 0) << sql.err;
    exported.sql = sql.out;
    // psql loads the script from this file; the SQLite and MariaDB clients get the same text on
    // standard input.
    writeBytes(dir.file("script.sql"), sql.out);
    ::chmod(dir.file("script.sql").c_str(), 0644);
    const ProcessResult json = runTabledoc({"export", "-f", "json", "--password-file",
                                            dir.file("keys.txt"), dir.file("dictionary.html")});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    exported.json = JsonValue::parse(json.out);
    for (const JsonValue& table : exported.json["tables"].array()) {
        // A table without fields is not expected in the database, so neither it nor its
        // descriptions may be counted.
        if (table["field_count"].number() == 0)
            continue;
        ++exported.tablesWithFields;
        for (const JsonValue& field : table["fields"].array())
            if (field["described"].boolean())
                ++exported.describedFields;
    }
    return exported;
}

// How often part stands in text.
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search goes on one character after each match, so overlapping matches would count too:
    // "aa" stands twice in "aaa". The phrases counted in this file cannot overlap themselves.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The script keys the sample shop's tables and makes a foreign key of each declared relation
// whose tables it makes; the implied ones are comments.
void expectShopKeys(const std::string& sql, const std::string& quote = "\"")
{
    // The quote is part of the dialect: a double quote for SQLite and PostgreSQL, a backtick for
    // MariaDB. The line end right after the bracket means that no comma follows the key.
    EXPECT_NE(sql.find("    PRIMARY KEY (" + quote + "client_id" + quote + ")\n"),
              std::string::npos);
    EXPECT_GE(countOf(sql, "FOREIGN KEY ("), 8U) << "the shop's and the fixtures' relations";
    EXPECT_NE(sql.find("-- Implied, not declared: "), std::string::npos);
}

// The sample of this name among the exported tables.
const JsonValue& tableNamed(const JsonValue& json, const std::string& name)
{
    // The result refers into the JSON passed in, so that object has to outlive it. The whole path
    // is compared, so a table of the same name in another folder does not match.
    for (const JsonValue& table : json["tables"].array())
        if (table["path"].string() == (examplesDir() / name).string())
            return table;
    // The failure is recorded but does not end the test, and a reference still has to be returned:
    // the first table stands in. The caller can tell by its path. With no table at all, at(0)
    // throws.
    ADD_FAILURE() << name << " was not exported";
    return json["tables"].array().at(0);
}

// The comments a catalogue gave back: "table" for a table's, "table.column" for a column's.
using Comments = std::map<std::string, std::string>;

// Lines of tab-separated table, column (empty for the table's own) and comment, the
// comments' line ends written as \n by the query.
Comments commentsOf(const std::string& output)
{
    // The line "customer, tab, cust_id, tab, text" is stored under "customer.cust_id", and
    // "customer, tab, tab, text" under "customer".
    Comments comments;
    for (const std::string& line : linesOf(output)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        // A line with fewer than two tabs is no row of the query and is skipped. If the first tab
        // is missing, the second search starts again at 0, which does no harm as the line is
        // dropped here.
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string table = line.substr(0, first);
        const std::string column = line.substr(first + 1, second - first - 1);
        // Everything after the second tab is the comment, so tabs within it are kept.
        comments[column.empty() ? table : table + "." + column] = line.substr(second + 1);
    }
    return comments;
}

// Every description came back whole, the known ones exactly as the JSON's text has them;
// MySQL keeps no character beyond three bytes of UTF-8 in a comment, and gets its number.
void expectComments(const Exported& exported, const Comments& comments, std::size_t tables,
                    bool threeBytes = false)
{
    // Gives the expected text the form in which the database keeps it. With threeBytes the four
    // bytes F0 9F 98 80 become the seven characters U+1F600; otherwise the text is unchanged.
    // Searching from the start again comes to an end, because the replacement does not contain the
    // emoji.
    const auto kept = [threeBytes](std::string text) {
        const std::string emoji = "\xF0\x9F\x98\x80";
        if (threeBytes)
            for (std::size_t at = text.find(emoji); at != std::string::npos; at = text.find(emoji))
                text.replace(at, emoji.size(), "U+1F600");
        return text;
    };
    EXPECT_EQ(tables, exported.tablesWithFields);
    std::size_t columns = 0;
    // A dot in the key marks a column's comment, which holds as long as no table name in the
    // database contains a dot.
    for (const auto& [name, comment] : comments)
        if (name.find('.') != std::string::npos)
            ++columns;
    EXPECT_EQ(columns, exported.describedFields);
    const JsonValue& customer = tableNamed(exported.json, "CUSTOMER.DBF");
    // tableNamed may have returned another table in place of a missing sample, so the path is
    // checked before its values are used.
    ASSERT_EQ(customer["path"].string(), (examplesDir() / "CUSTOMER.DBF").string());
    // Checked first because at() would throw on a missing key and hide the reason.
    ASSERT_EQ(comments.count("customer.cust_id"), 1U);
    EXPECT_EQ(comments.at("customer.cust_id"),
              kept(customer["fields"].array()[0]["description"].string()));
    // The alias follows the description on a line of its own. The backslash is doubled because the
    // queries write a line end as the two characters \n.
    EXPECT_EQ(comments.at("customer"),
              kept(customer["description"].string()) + "\\nAlias: " + customer["alias"].string());
}

TEST(Databases, SqliteLoadsEveryTableWithItsComments)
{
    REQUIRE_PROGRAM();
    const std::string sqlite = findProgram("sqlite3");
    if (sqlite.empty())
        GTEST_SKIP() << "sqlite3 is not installed (apt-get install sqlite3)";
    TempDir dir;
    const Exported exported = exportFor(dir, "sqlite");
    ProcessOptions options;
    options.input = exported.sql;
    // With -bail sqlite3 stops at the first failing statement and reports it in its exit code. The
    // database file is made by this run and queried by the ones after it.
    const ProcessResult load = runProcess(sqlite, {"-bail", dir.file("tables.db")}, options);
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const ProcessResult schema = runProcess(
        sqlite, {dir.file("tables.db"), "SELECT name FROM sqlite_master WHERE type = 'table'"});
    ASSERT_EQ(schema.exitCode, 0) << schema.err;
    EXPECT_EQ(linesOf(schema.out).size(), exported.tablesWithFields);
    // SQLite keeps a statement's comments in its catalogue, as written.
    const ProcessResult customer = runProcess(
        sqlite, {dir.file("tables.db"), "SELECT sql FROM sqlite_master WHERE name = 'customer'"});
    const std::string description =
        tableNamed(exported.json, "CUSTOMER.DBF")["fields"].array()[0]["description"].string();
    // The description has to stand as a comment directly above its own column, inside the stored
    // statement.
    EXPECT_NE(customer.out.find("    -- " + description + "\n    \"cust_id\" NUMERIC(6,0),"),
              std::string::npos)
        << customer.out;
    // The hostile text contains a DROP TABLE statement. Each table has to be there with that text
    // inside its stored definition, which shows that it was kept as a comment and not run. A row
    // counts once, however often the text occurs in it.
    const ProcessResult count = runProcess(
        sqlite, {dir.file("tables.db"), "SELECT count(*) FROM sqlite_master WHERE sql LIKE "
                                        "'%DROP TABLE x;%'"});
    EXPECT_EQ(std::stoul(count.out), exported.tablesWithFields);

    // The keys, indexes and relations as SQLite keeps them.
    expectShopKeys(exported.sql);
    const ProcessResult foreign = runProcess(
        sqlite, {dir.file("tables.db"), "SELECT \"table\", \"from\", \"to\", on_update, "
                                        "on_delete FROM pragma_foreign_key_list('invoices')"});
    // sqlite3 separates columns with a bar by default. The one row gives the referenced table, the
    // two columns and the rules for update and delete.
    EXPECT_EQ(foreign.out, "clients|client_id|client_id|CASCADE|RESTRICT\n") << foreign.err;
    const ProcessResult keys = runProcess(
        sqlite, {dir.file("tables.db"),
                 "SELECT count(*) FROM (SELECT DISTINCT s.name, f.id FROM sqlite_master s, "
                 "pragma_foreign_key_list(s.name) f WHERE s.type = 'table')"});
    EXPECT_EQ(std::stoul(keys.out), countOf(exported.sql, "FOREIGN KEY ("));
    // Origin 'c' selects the indexes made by CREATE INDEX and leaves out those SQLite makes itself
    // for a key.
    const ProcessResult indexes = runProcess(
        sqlite, {dir.file("tables.db"), "SELECT name FROM pragma_index_list('invoices') WHERE "
                                        "origin = 'c' ORDER BY name"});
    EXPECT_EQ(indexes.out, "invoices_client_id\ninvoices_issued\n");
}

// A server of the test's own, stopped on every way out.
class Server
{
public:
    // Holds the action that stops the server and runs it in the destructor, so a failed ASSERT,
    // which returns from the test, stops the server too. The action may use variables of the test
    // by reference, so they have to be declared before this object.
    explicit Server(std::function<void()> stop) : m_stop(std::move(stop)) {}
    ~Server()
    {
        // Calling an empty std::function would throw, and an exception leaving a destructor ends
        // the program.
        if (m_stop)
            m_stop();
    }
    // A copy would run the stop action a second time.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

private:
    std::function<void()> m_stop;
};

TEST(Databases, PostgresqlLoadsEveryTableWithItsComments)
{
    REQUIRE_PROGRAM();
    // The server's programs may lie outside PATH, so the version folders are searched as well. All
    // three have to be found, or the test is skipped before anything is exported.
    const std::string initdb = findProgram("initdb", postgresFolders());
    const std::string pgCtl = findProgram("pg_ctl", postgresFolders());
    const std::string psql = findProgram("psql", postgresFolders());
    if (initdb.empty() || pgCtl.empty() || psql.empty())
        GTEST_SKIP() << "PostgreSQL's initdb, pg_ctl and psql are not installed "
                        "(apt-get install postgresql)";
    TempDir dir;
    const Exported exported = exportFor(dir, "postgresql");
    const fs::path server = dir.path() / "server";
    fs::create_directory(server);
    // This has to come before initdb, which already runs as the server's user and creates the data
    // folder in here.
    handToServer(server);
    const std::string data = (server / "data").string();
    // "trust" lets the client connect without a password, under a user name that need not match
    // the system's. -N skips waiting for the disk, which a database thrown away after the test
    // does not need.
    const ProcessResult made = runServerProgram(
        initdb, {"-D", data, "-U", "tabledoc", "-A", "trust", "-E", "UTF8", "--locale=C", "-N"});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    // -w makes pg_ctl wait until the server accepts connections, so no loop of attempts is needed.
    // -k puts the socket into the server's folder, and the empty listen_addresses turns TCP off.
    const ProcessResult started = runServerProgram(
        pgCtl, {"-D", data, "-l", (server / "log").string(), "-w", "-o",
                "-k " + server.string() + " -c listen_addresses='' -c fsync=off", "start"});
    // Made before the start is checked, so a server that came up despite a reported failure is
    // stopped too. It is declared after the temporary folder and so runs before that is removed.
    // The immediate mode skips an orderly shutdown, as the data is not kept.
    const Server stop([&] { runServerProgram(pgCtl, {"-D", data, "-m", "immediate", "stop"}); });
    ASSERT_EQ(started.exitCode, 0) << started.out << started.err << readBytes(server / "log");

    // Shared by all the psql calls below. -X ignores the user's start-up file, and ON_ERROR_STOP
    // makes a failing script end with a non-zero exit code; by default psql goes on after an
    // error.
    const std::vector<std::string> connect = {"-h", server.string(),  "-U", "tabledoc",
                                              "-d", "postgres",       "-X", "-q",
                                              "-v", "ON_ERROR_STOP=1"};
    std::vector<std::string> load = connect;
    load.insert(load.end(), {"-f", dir.file("script.sql")});
    const ProcessResult loaded = runProcess(psql, load);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    // Warnings and notices go to the error output without changing the exit code, so it has to be
    // empty as well.
    EXPECT_EQ(loaded.err, "");
    std::vector<std::string> query = connect;
    // Unaligned rows without headings and with tabs between them are the form commentsOf() reads.
    // A comment on the table itself has objsubid 0, finds no column in the left join and gets an
    // empty column name. The classoid condition is needed because an object number is unique only
    // within its own catalogue. The replace keeps a comment of several lines on one row.
    query.insert(query.end(),
                 {"-A", "-t", "-F", "\t", "-c",
                  "SELECT c.relname, coalesce(a.attname, ''), replace(d.description, E'\\n', "
                  "'\\n') FROM pg_description d JOIN pg_class c ON c.oid = d.objoid AND "
                  "d.classoid = 'pg_class'::regclass LEFT JOIN pg_attribute a ON a.attrelid = "
                  "c.oid AND a.attnum = d.objsubid AND d.objsubid > 0 JOIN pg_namespace n ON "
                  "n.oid = c.relnamespace WHERE n.nspname = 'public'"});
    const ProcessResult comments = runProcess(psql, query);
    ASSERT_EQ(comments.exitCode, 0) << comments.err;
    std::vector<std::string> tables = connect;
    tables.insert(tables.end(),
                  {"-A", "-t", "-c", "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"});
    const ProcessResult count = runProcess(psql, tables);
    expectComments(exported, commentsOf(comments.out), std::stoul(count.out));

    expectShopKeys(exported.sql);
    std::vector<std::string> foreign = connect;
    // Contype 'f' selects the foreign keys of the whole database, to be compared with the number
    // written in the script.
    foreign.insert(foreign.end(),
                   {"-A", "-t", "-c", "SELECT count(*) FROM pg_constraint WHERE contype = 'f'"});
    EXPECT_EQ(std::stoul(runProcess(psql, foreign).out), countOf(exported.sql, "FOREIGN KEY ("));
    std::vector<std::string> invoices = connect;
    invoices.insert(invoices.end(),
                    {"-A", "-t", "-c",
                     "SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = "
                     "'invoices'::regclass ORDER BY contype, conname"});
    // Ordered by the type letter, so the foreign key, 'f', comes before the primary key, 'p'.
    EXPECT_EQ(runProcess(psql, invoices).out,
              "FOREIGN KEY (client_id) REFERENCES clients(client_id) ON UPDATE CASCADE ON DELETE "
              "RESTRICT\nPRIMARY KEY (invoice_id)\n");
    std::vector<std::string> indexes = connect;
    indexes.insert(indexes.end(), {"-A", "-t", "-c",
                                   "SELECT indexname FROM pg_indexes WHERE tablename = 'invoices' "
                                   "ORDER BY indexname"});
    // invoices_pkey is the index PostgreSQL makes for the primary key by itself; the other two
    // come from the script.
    EXPECT_EQ(runProcess(psql, indexes).out,
              "invoices_client_id\ninvoices_issued\ninvoices_pkey\n");
}

TEST(Databases, MariadbLoadsEveryTableWithItsComments)
{
    REQUIRE_PROGRAM();
    const std::string install = findProgram("mariadb-install-db", {"/usr/bin"});
    const std::string mariadbd = findProgram("mariadbd", {"/usr/sbin"});
    const std::string client = findProgram("mariadb", {"/usr/bin"});
    const std::string admin = findProgram("mariadb-admin", {"/usr/bin"});
    if (install.empty() || mariadbd.empty() || client.empty() || admin.empty())
        GTEST_SKIP() << "MariaDB's server and client are not installed "
                        "(apt-get install mariadb-server)";
    TempDir dir;
    // The dialect is called mysql, and its script is loaded into a MariaDB server here.
    const Exported exported = exportFor(dir, "mysql");
    const fs::path server = dir.path() / "server";
    fs::create_directory(server);
    handToServer(server);
    const std::string data = (server / "data").string();
    const std::string socket = (server / "socket").string();
    // --no-defaults keeps the machine's configuration files out and has to be the first option.
    // The "normal" method gives root an empty password, so that the client can connect as root
    // under any system user.
    const ProcessResult made = runServerProgram(
        install, {"--no-defaults", "--datadir=" + data, "--auth-root-authentication-method=normal",
                  "--skip-test-db", "--skip-name-resolve"});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

    // The server runs on its own; the test waits for its socket.
    std::thread running([&] {
        // This call blocks its thread until the server ends. --skip-networking leaves the socket
        // as the one way in. The settings for flushing and double writing save disk work at the
        // cost of surviving a crash, which does not matter for data of a single test.
        runServerProgram(mariadbd, {"--no-defaults", "--datadir=" + data, "--socket=" + socket,
                                    "--skip-networking", "--pid-file=" + (server / "pid").string(),
                                    "--log-error=" + (server / "log").string(),
                                    "--innodb-buffer-pool-size=32M", "--innodb-log-file-size=8M",
                                    "--skip-log-bin", "--character-set-server=utf8mb4",
                                    "--innodb-flush-log-at-trx-commit=0", "--innodb-doublewrite=0",
                                    "--innodb-flush-method=nosync", "--innodb-fast-shutdown=2"});
    });
    const std::vector<std::string> connect = {"--no-defaults", "-S", socket, "-u", "root"};
    // Asks the server to shut down and then waits for the thread. The join is needed: destroying a
    // std::thread that is still joinable ends the whole program. This object is declared after the
    // thread and the strings it uses, so it is destroyed before them.
    const Server stop([&] {
        std::vector<std::string> args = connect;
        args.push_back("shutdown");
        runProcess(admin, args);
        running.join();
    });
    bool up = false;
    // Up to 200 attempts with a pause of 100 ms after each failure give the server at least 20
    // seconds. The loop ends at the first ping that is answered.
    for (int attempt = 0; attempt < 200 && !up; ++attempt) {
        std::vector<std::string> ping = connect;
        ping.insert(ping.end(), {"--silent", "ping"});
        up = runProcess(admin, ping).exitCode == 0;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << "MariaDB did not start";

    std::vector<std::string> create = connect;
    // The queries below select by this database name, which leaves the server's own system tables
    // out of the counts.
    create.insert(create.end(), {"-e", "CREATE DATABASE tables CHARACTER SET utf8mb4"});
    ASSERT_EQ(runProcess(client, create).exitCode, 0);
    std::vector<std::string> load = connect;
    // The client has to read the script as utf8mb4, since under a narrower default character set
    // the descriptions could arrive changed.
    load.insert(load.end(), {"--default-character-set=utf8mb4", "tables"});
    ProcessOptions options;
    options.input = exported.sql;
    const ProcessResult loaded = runProcess(client, load, options);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    std::vector<std::string> query = connect;
    // -N drops the headings and -B puts tabs between the columns, as commentsOf() needs. -r turns
    // off the client's own escaping, which would double the backslash that REPLACE puts in for a
    // line end. Objects without a comment have an empty one in these views, so they are filtered
    // out.
    query.insert(query.end(),
                 {"--default-character-set=utf8mb4", "-N", "-B", "-r", "-e",
                  "SELECT TABLE_NAME, '', REPLACE(TABLE_COMMENT, '\\n', '\\\\n') FROM "
                  "information_schema.TABLES WHERE TABLE_SCHEMA = 'tables' AND TABLE_COMMENT "
                  "<> '' UNION ALL SELECT TABLE_NAME, COLUMN_NAME, COLUMN_COMMENT FROM "
                  "information_schema.COLUMNS WHERE TABLE_SCHEMA = 'tables' AND "
                  "COLUMN_COMMENT <> ''"});
    const ProcessResult comments = runProcess(client, query);
    ASSERT_EQ(comments.exitCode, 0) << comments.err;
    std::vector<std::string> tables = connect;
    tables.insert(tables.end(), {"-N", "-B", "-e",
                                 "SELECT count(*) FROM information_schema.TABLES WHERE "
                                 "TABLE_SCHEMA = 'tables'"});
    const ProcessResult count = runProcess(client, tables);
    // The last argument makes the expected texts carry U+1F600 in place of the emoji.
    expectComments(exported, commentsOf(comments.out), std::stoul(count.out), true);

    // This dialect quotes names with backticks, so the primary key is looked for in that form.
    expectShopKeys(exported.sql, "`");
    std::vector<std::string> foreign = connect;
    foreign.insert(foreign.end(),
                   {"-N", "-B", "-e",
                    "SELECT count(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                    "WHERE CONSTRAINT_SCHEMA = 'tables'"});
    // The view has one row for each foreign key, however many columns it spans, so its count
    // matches the phrases in the script.
    EXPECT_EQ(std::stoul(runProcess(client, foreign).out), countOf(exported.sql, "FOREIGN KEY ("));
    std::vector<std::string> invoices = connect;
    invoices.insert(invoices.end(),
                    {"-N", "-B", "-e",
                     "SELECT REFERENCED_TABLE_NAME, UPDATE_RULE, DELETE_RULE FROM "
                     "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = "
                     "'tables' AND TABLE_NAME = 'invoices'"});
    // One row is expected, for the single foreign key of invoices, with the same rules for update
    // and delete that the other two databases report.
    EXPECT_EQ(runProcess(client, invoices).out, "clients\tCASCADE\tRESTRICT\n");
}

} // namespace
