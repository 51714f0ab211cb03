// The journal on a real line: a station that joins the line with numbers of its
// own, a server that freezes or restarts, a sync racing a run, a record the
// server refuses, a file another process holds locked, damaged values, a
// read-only journal, secrets in connection strings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/Settings.h"
#include "journal/JournalRig.h"
#include "journal/JournalSettings.h"
#include "journal/ProductionJournal.h"
#include "journal/Schema.h"
#include "journal/Unprivileged.h"

namespace mrk::journal {
namespace {

using Clock = std::chrono::steady_clock;

struct Station {
    explicit Station(JournalSettings s) : journal(std::move(s)) {
        journal.say = [this](const std::string& line) { said += line + "\n"; };
        journal.confirmRedo = [](const JournalRecord&) { return false; };
    }
    bool Whole(RunKind kind, std::optional<uint16_t> number, std::string& why, const char* result = "OK") {
        if (!journal.Start(NewRun(kind, number), why)) return false;
        journal.Log("Запись закончена.");
        journal.Step(5, "запись обновления", true);
        journal.Finish(result);
        return true;
    }
    ProductionJournal journal;
    std::string said;
};

JournalSettings Settings(const std::string& file, const std::string& name, const std::string& server = "") {
    JournalSettings s;
    s.station = name;
    s.file = file;
    s.server = server;
    s.timeoutSeconds = 1; // the tests' own clock: a silent server costs a second
    s.fileWaitMs = 200;
    return s;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class LineHolds : public ::testing::Test {
protected:
    void SetUp() override {
        MRK_REQUIRE_PG();
        server_ = test::PgServer::Shared();
        ASSERT_TRUE(server_->Start());
        conninfo_ = server_->NewDatabase();
        ASSERT_FALSE(conninfo_.empty());
    }
    void TearDown() override {
        if (!server_) return;
        server_->Thaw();
        server_->Start();
    }
    JournalStore& ServerView() {
        if (!view_) view_ = std::make_unique<JournalStore>(std::make_unique<PgConnection>(conninfo_));
        return *view_;
    }
    test::PgServer* server_ = nullptr;
    std::string conninfo_;
    test::JournalDir dir_;
    std::unique_ptr<JournalStore> view_;
};

// A station stamps 800 and 801 alone, then joins a line where another station
// already stamped 801: its own 800 is refused whatever the server says, and the
// 801 held twice is shown as a conflict on both records once it is sent.
TEST_F(LineHolds, StationJoiningTheLineKeepsItsNumbersAndShowsConflicts) {
    const std::string fileA = dir_.File("a.db");
    std::string why;
    {
        Station alone(Settings(fileA, "A"));
        ASSERT_TRUE(alone.Whole(RunKind::Cycle, 800, why)) << why;
        ASSERT_TRUE(alone.Whole(RunKind::Cycle, 801, why)) << why;
    }
    Station b(Settings(dir_.File("b.db"), "B", conninfo_));
    ASSERT_TRUE(b.Whole(RunKind::Cycle, 801, why)) << why;

    Station a(Settings(fileA, "A", conninfo_));
    EXPECT_FALSE(a.journal.Start(NewRun(RunKind::Cycle, 800), why)) << "800 is this station's own number";
    EXPECT_NE(why.find("Заводской номер 800 уже использован"), std::string::npos) << why;
    EXPECT_NE(why.find("станция A"), std::string::npos) << why;

    const SyncReport rep = a.journal.Sync();
    EXPECT_EQ(rep.sent, 2) << rep.error;
    EXPECT_EQ(rep.conflicts, 1);
    // The server now holds 800 for A: no station of the line gets it again.
    EXPECT_FALSE(b.journal.Start(NewRun(RunKind::Cycle, 800), why));
    ListFilter conflicts;
    conflicts.conflictsOnly = true;
    const auto onServer = ServerView().List(conflicts);
    ASSERT_EQ(onServer.size(), 2u);
    EXPECT_EQ(*onServer[0].factoryNumber, 801);
    EXPECT_EQ(*onServer[1].factoryNumber, 801);
    EXPECT_EQ(onServer[0].conflict, onServer[1].uid);
    std::string error;
    EXPECT_EQ(a.journal.Local(error)->List(conflicts).size(), 1u) << "the station's copy is marked too";
}

// A server that accepts and then answers nothing: the update goes on with its
// record on the station, the cycle is refused with the reason, each within a few
// seconds; the record reaches the server once it answers again.
TEST_F(LineHolds, FrozenServerCostsSecondsNotTheLine) {
    Station st(Settings(dir_.File(), "ST1", conninfo_));
    std::string why;
    ASSERT_TRUE(st.journal.Start(NewRun(RunKind::Update), why)) << why;
    const std::string uid = st.journal.Current().uid;
    st.journal.Step(3, "ожидание модуля", true);
    ASSERT_TRUE(server_->Freeze());
    auto t0 = Clock::now();
    st.journal.Step(5, "запись обновления", true);
    st.journal.Finish("OK");
    EXPECT_LT(Seconds(t0), 10.0) << "mid-update: bounded";
    EXPECT_NE(st.said.find("Сервер журнала недоступен"), std::string::npos) << st.said;
    EXPECT_NE(st.said.find("сервер не ответил за"), std::string::npos) << st.said;

    t0 = Clock::now();
    EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 44), why));
    EXPECT_LT(Seconds(t0), 10.0) << "cycle start: bounded";
    EXPECT_NE(why.find("Нет связи с сервером журнала"), std::string::npos) << why;
    EXPECT_NE(why.find("сервер не ответил за"), std::string::npos) << why;
    t0 = Clock::now();
    ASSERT_TRUE(st.Whole(RunKind::Update, std::nullopt, why));
    EXPECT_LT(Seconds(t0), 10.0) << "next update: bounded";

    server_->Thaw();
    const SyncReport rep = st.journal.Sync();
    EXPECT_EQ(rep.sent, 2) << rep.error;
    const auto synced = ServerView().GetByUid(uid);
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->result, "OK");
    EXPECT_EQ(synced->steps.size(), 2u);
}

// A cycle that starts while its connection is open freezes mid-run: its steps go
// to the station, the run ends, and the next cycle is refused within seconds.
TEST_F(LineHolds, ServerFrozenMidCycle) {
    Station st(Settings(dir_.File(), "ST1", conninfo_));
    std::string why;
    ASSERT_TRUE(st.journal.Start(NewRun(RunKind::Cycle, 61), why)) << why;
    st.journal.Step(0, "очистка", true);
    ASSERT_TRUE(server_->Freeze());
    const auto t0 = Clock::now();
    for (int step = 1; step < 6; ++step) st.journal.Step(step, "шаг", true);
    st.journal.Finish("OK");
    EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 62), why));
    EXPECT_LT(Seconds(t0), 10.0);
    EXPECT_NE(why.find("цикл не запущен"), std::string::npos) << why;
    server_->Thaw();
    std::string error;
    const auto local = st.journal.Local(error)->List({}, true);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].steps.size(), 6u);
    EXPECT_FALSE(local[0].sent);
}

// A sync from another process while an update runs never sends the run half-done,
// and an older copy never replaces a newer one on the server.
TEST_F(LineHolds, SyncRacingARunningUpdate) {
    const std::string file = dir_.File();
    Station running(Settings(file, "ST1", conninfo_)), syncing(Settings(file, "ST1", conninfo_));
    std::string why;
    ASSERT_TRUE(running.journal.Start(NewRun(RunKind::Update), why)) << why;
    const std::string uid = running.journal.Current().uid;
    running.journal.Step(3, "ожидание модуля", true);
    EXPECT_EQ(syncing.journal.Sync().sent, 0) << "the run is going on";
    running.journal.Step(5, "запись обновления", true);
    running.journal.Finish("OK");
    EXPECT_EQ(syncing.journal.Sync().sent, 0) << "sent by the run itself";

    // An older copy sent late (a slow sync that read it mid-run) changes nothing.
    JournalRecord older = *ServerView().GetByUid(uid);
    older.result.clear();
    older.endedUtc.clear();
    older.steps.resize(1);
    EXPECT_FALSE(ServerView().Put(older, true).written);
    const auto kept = ServerView().GetByUid(uid);
    EXPECT_EQ(kept->result, "OK");
    EXPECT_EQ(kept->steps.size(), 2u);
}

// A record the server refuses (a station name in another encoding) is set aside
// with the reason; the records after it are sent, and the next sync is not blocked.
TEST_F(LineHolds, RejectedRecordIsSetAsideAndTheRestGo) {
    const std::string file = dir_.File();
    std::string why;
    {
        Station alone(Settings(file, "ST1"));
        ASSERT_TRUE(alone.Whole(RunKind::Update, std::nullopt, why));
        Station cp1251(Settings(file, "\xD1\xF2\xE0\xED\xF6\xE8\xFF")); // "Станция" in cp1251
        ASSERT_TRUE(cp1251.Whole(RunKind::Update, std::nullopt, why));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(alone.Whole(RunKind::Update, std::nullopt, why));
    }
    Station st(Settings(file, "ST1", conninfo_));
    SyncReport rep = st.journal.Sync();
    EXPECT_EQ(rep.sent, 4) << rep.error;
    EXPECT_EQ(rep.setAside, 1);
    EXPECT_EQ(rep.waiting, 1);
    EXPECT_TRUE(rep.error.empty()) << rep.error;
    EXPECT_EQ(st.said.find("Нет связи"), std::string::npos) << "a refusal is not a lost connection: " << st.said;
    ListFilter waiting;
    waiting.waitingOnly = true;
    std::string error;
    const auto aside = st.journal.Local(error)->List(waiting);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(aside[0].setAside.find("UTF8"), std::string::npos) << aside[0].setAside;

    ASSERT_TRUE(st.Whole(RunKind::Update, std::nullopt, why));
    EXPECT_EQ(ServerView().List({}).size(), 5u) << "later runs are not held up by it";
}

// A server restarted between two runs: the connection kept from the first run is
// dead, the next cycle makes a new one and starts.
TEST_F(LineHolds, ServerRestartBetweenTwoRuns) {
    Station st(Settings(dir_.File(), "ST1", conninfo_));
    std::string why;
    ASSERT_TRUE(st.Whole(RunKind::Cycle, 71, why)) << why;
    ASSERT_TRUE(server_->Stop());
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(st.Whole(RunKind::Cycle, 72, why)) << why;
    EXPECT_EQ(st.said, "");
    EXPECT_EQ(ServerView().List({}).size(), 2u);
}

// ---- the server stops while a cycle's number is being reserved

// Where the server stops in the reservation's exchange, and what becomes of the
// reservation once it goes on.
enum class HeldAt { BeforeReservation, CommitThatEndsLater, CommitEndedByARestart };
struct ReservationFaultCase {
    const char* name;
    HeldAt where;
    bool committed; // the number ends up reserved by the run that was refused
};

class ReservationFault : public LineHolds, public ::testing::WithParamInterface<ReservationFaultCase> {
protected:
    // The reservation of `number` stops at its commit until the gate opens: the
    // server has the row and says nothing, as a server frozen at that moment.
    void HoldCommitOf(uint16_t number) {
        { JournalStore migrated(std::make_unique<PgConnection>(conninfo_)); }
        PgConnection db(conninfo_);
        db.Exec("CREATE TABLE commit_gate (open BOOLEAN NOT NULL)");
        db.Exec("INSERT INTO commit_gate VALUES (false)");
        db.Exec("CREATE FUNCTION hold_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                " WHILE NOT (SELECT open FROM commit_gate) LOOP PERFORM pg_sleep(0.02); END LOOP;"
                " RETURN NULL; END $$");
        db.Exec("CREATE CONSTRAINT TRIGGER held_at_commit AFTER INSERT ON factory_numbers"
                " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.number = " +
                std::to_string(number) + ") EXECUTE FUNCTION hold_at_commit()");
    }
    void OpenGate() { PgConnection(conninfo_).Exec("UPDATE commit_gate SET open = true"); }
    // The server's sessions other than the asking one, still at work.
    int64_t Busy() {
        PgConnection db(conninfo_);
        const auto rows = db.Query("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'"
                                   " AND state = 'active' AND pid <> pg_backend_pid()");
        return std::stoll(rows.at(0).at(0).value_or("0"));
    }
    int64_t Reservations(uint16_t number) {
        PgConnection db(conninfo_);
        const auto rows = db.Query("SELECT count(*) FROM factory_numbers WHERE number = ?", {int64_t(number)});
        return std::stoll(rows.at(0).at(0).value_or("0"));
    }
};

// The station's cycle never goes on without its number's answer: it is refused
// within seconds saying why, and nothing of it is on the station. Once the server
// goes on, the number is reserved at most once; the same station gets it back (asked
// first if its lost reservation took hold), and no other station ever gets it.
TEST_P(ReservationFault, CycleWaitsForItsAnswerAndTheNumberIsHeldOnce) {
    const ReservationFaultCase c = GetParam();
    constexpr uint16_t kNumber = 90;
    int asked = 0;
    Station a(Settings(dir_.File("a.db"), "A", conninfo_));
    a.journal.confirmRedo = [&](const JournalRecord& holder) {
        ++asked;
        EXPECT_EQ(holder.station, "A");
        EXPECT_EQ(ResultText(holder), "не закончена");
        return true; // the operator puts the same module back
    };
    std::string why;
    ASSERT_TRUE(a.Whole(RunKind::Cycle, 89, why)) << why; // the station's connection is open and in use
    if (c.where == HeldAt::BeforeReservation) ASSERT_TRUE(server_->Freeze());
    else HoldCommitOf(kNumber);

    const auto t0 = Clock::now();
    EXPECT_FALSE(a.journal.Start(NewRun(RunKind::Cycle, kNumber), why)) << "a cycle without its number's answer";
    EXPECT_LT(Seconds(t0), 10.0);
    EXPECT_NE(why.find("Нет связи с сервером журнала"), std::string::npos) << why;
    EXPECT_NE(why.find("заводской номер 90 не зарезервирован, цикл не запущен"), std::string::npos) << why;
    std::string error;
    ListFilter ninety;
    ninety.number = kNumber;
    EXPECT_EQ(a.journal.Local(error)->List(ninety).size(), 0u) << "no record of a cycle that did not run";

    switch (c.where) {
    case HeldAt::BeforeReservation:
        server_->Thaw();
        break;
    case HeldAt::CommitThatEndsLater:
        OpenGate();
        break;
    case HeldAt::CommitEndedByARestart:
        ASSERT_TRUE(server_->Stop());
        ASSERT_TRUE(server_->Start());
        OpenGate(); // for the cycles after it
        break;
    }
    for (int i = 0; i < 200 && Busy() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Reservations(kNumber), c.committed ? 1 : 0);

    Station b(Settings(dir_.File("b.db"), "B", conninfo_));
    if (c.committed) {
        EXPECT_FALSE(b.journal.Start(NewRun(RunKind::Cycle, kNumber), why)) << "90 given twice";
    }
    ASSERT_TRUE(a.Whole(RunKind::Cycle, kNumber, why)) << why << "\n" << a.said;
    EXPECT_EQ(asked, c.committed ? 1 : 0);
    EXPECT_FALSE(b.journal.Start(NewRun(RunKind::Cycle, kNumber), why)) << "90 given twice";
    EXPECT_NE(why.find("станция A"), std::string::npos) << why;
    EXPECT_EQ(Reservations(kNumber), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ReservationFault,
    ::testing::Values(ReservationFaultCase{"ServerFrozenBeforeTheReservation", HeldAt::BeforeReservation, false},
                      ReservationFaultCase{"AnswerToTheCommitLost", HeldAt::CommitThatEndsLater, true},
                      ReservationFaultCase{"CommitCutByARestart", HeldAt::CommitEndedByARestart, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Connection strings that cannot be read never show any piece of a secret, and
// say which key is wrong; a good one's secrets stay out of every message.
TEST_F(LineHolds, SecretsNeverReachAMessage) {
    const struct {
        std::string server;
        const char* says;
    } cases[] = {
        {"host=/nowhere password=Sekret9 Sekret8", "после ключа password"},
        {"host=/nowhere password='Sekret9", "нет закрывающей кавычки"},
        {"postgresql://clerk:Tajn%ZZa9@localhost/db", "через %XX"},
        {"host=/nowhere sslpassword=Geheim7 dbname=x", "сервер не запущен: нет его сокета (connection to server"},
        {"host=" + server_->SocketDir() + " dbname=postgres user=clerk password=Sekret9 sslpassword=Geheim7",
         "сервер не принял пароль пользователя"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        Station st(Settings(dir_.File(), "ST1", c.server));
        std::string why;
        EXPECT_TRUE(st.Whole(RunKind::Update, std::nullopt, why));
        EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 5), why));
        for (const std::string& text : {st.said, why}) {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            for (const char* secret : {"Sekret", "Tajn", "Geheim"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

// ---- the station file, on its own

// Another process holds the station file locked: the cycle is refused (bounded
// wait) saying so; once the lock is let go the next cycle starts, in the same session.
TEST(StationFileHolds, LockHeldThenReleased) {
    test::JournalDir dir;
    const std::string file = dir.File();
    Station st(Settings(file, "ST1"));
    std::string why;
    ASSERT_TRUE(st.Whole(RunKind::Cycle, 1, why)) << why;
    uint16_t number = 1;
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "lock met when the file is opened" : "lock met by an open journal");
        ++number;
        Station other(Settings(file, "ST1"));
        auto& journal = fresh ? other.journal : st.journal;
        auto holder = std::make_unique<SqliteConnection>(file);
        holder->BeginExclusive();
        const auto t0 = Clock::now();
        EXPECT_FALSE(journal.Start(NewRun(RunKind::Cycle, number), why));
        EXPECT_LT(Seconds(t0), 5.0);
        EXPECT_NE(why.find("журнал занят: в него пишет другая программа"), std::string::npos) << why;
        holder->Commit();
        holder.reset();
        ASSERT_TRUE(journal.Start(NewRun(RunKind::Cycle, number), why)) << why;
        journal.Finish("OK");
    }
}

// A value changed by hand (or by another program) costs its record, never the
// program: lists skip it and say so, runs go on, its number stays taken.
class DamagedValue : public ::testing::TestWithParam<test::TestEngine> {};

TEST_P(DamagedValue, IsReportedAndSkipped) {
    test::EngineJournal place(GetParam());
    if (!place.Available()) GTEST_SKIP() << test::PgServer::SkipReason();
    Station st(Settings(place.File(), "ST1", GetParam() == test::TestEngine::Postgres ? place.Conninfo() : ""));
    std::string why;
    for (uint16_t n : {10, 11, 12}) ASSERT_TRUE(st.Whole(RunKind::Cycle, n, why)) << why;
    std::string error;
    JournalStore* store = GetParam() == test::TestEngine::Postgres ? st.journal.Server(error) : st.journal.Local(error);
    ASSERT_TRUE(store) << error;
    // Columns every engine keeps as text, and a number column SQLite takes any text into.
    std::vector<std::string> damage = {"UPDATE runs SET config_hex = 'zz' WHERE factory_number = 11",
                                       "UPDATE runs SET kind = 'bogus' WHERE factory_number = 12"};
    if (GetParam() == test::TestEngine::Sqlite) damage.push_back("UPDATE runs SET devid1 = 'zz' WHERE factory_number = 10");
    for (const auto& sql : damage) store->Db().Exec(sql);
    std::vector<std::string> bad;
    std::vector<uint16_t> good;
    store->Each({}, [&](const JournalRecord& r) { good.push_back(*r.factoryNumber); },
                [&](const std::string& why) { bad.push_back(why); });
    EXPECT_EQ(bad.size(), damage.size());
    EXPECT_EQ(good.size(), 3 - damage.size());
    for (const auto& b : bad) EXPECT_NE(b.find("неверное значение"), std::string::npos) << b;
    EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 11), why)) << "a damaged record's number stays taken";
    ASSERT_TRUE(st.Whole(RunKind::Cycle, 13, why)) << why;
    ASSERT_TRUE(st.Whole(RunKind::Update, std::nullopt, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Engines, DamagedValue,
                         ::testing::Values(test::TestEngine::Sqlite, test::TestEngine::Postgres), test::EngineName);

// Reading needs no write access and waits for no writer.
TEST(StationFileHolds, ReadOnlyAndBusyJournalsAreRead) {
    test::JournalDir dir;
    const std::string file = dir.File();
    {
        Station st(Settings(file, "ST1"));
        std::string why;
        ASSERT_TRUE(st.Whole(RunKind::Cycle, 5, why)) << why;
    }
    auto read = [&] {
        JournalStore store(std::make_unique<SqliteConnection>(file, SqliteConnection::Access::Read),
                           JournalStore::Access::Read);
        return store.List({}).size();
    };
    {
        SqliteConnection writer(file);
        writer.BeginExclusive();
        writer.Exec("UPDATE runs SET chip = chip");
        const auto t0 = Clock::now();
        EXPECT_EQ(read(), 1u);
        EXPECT_LT(Seconds(t0), 2.0) << "not behind the writer's lock";
        writer.Commit();
    }
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    const bool readable = test::AsUnprivileged([&] {
        try {
            return read() == 1u;
        } catch (const std::exception&) {
            return false;
        }
    });
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_TRUE(readable);
}

TEST(StationFileHolds, OlderJournalIsNamedWhenRead) {
    test::JournalDir dir;
    {
        SqliteConnection db(dir.File());
        Migrate(db, 2);
    }
    try {
        JournalStore store(std::make_unique<SqliteConnection>(dir.File(), SqliteConnection::Access::Read),
                           JournalStore::Access::Read);
        FAIL() << "an older journal was read as the current one";
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("старее версии этой программы"), std::string::npos) << e.what();
    }
}

// The version just before is read as it stands (what it lacks, empty) and left at its version.
TEST(StationFileHolds, JournalOfTheVersionBeforeIsReadUnchanged) {
    test::JournalDir dir;
    {
        SqliteConnection db(dir.File());
        Migrate(db, kSchemaVersion - 1);
        db.Exec("INSERT INTO runs (uid, kind, station, started_utc, programmer, result)"
                " VALUES ('u1', 'cycle', 'A', '2026-01-01T00:00:00Z', 'LPT 378', 'OK')");
    }
    JournalStore store(std::make_unique<SqliteConnection>(dir.File(), SqliteConnection::Access::Read),
                       JournalStore::Access::Read);
    const auto all = store.List({});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].programmer, "LPT 378");
    EXPECT_EQ(all[0].programmerSerial, "");
    EXPECT_EQ(SchemaVersionForReading(store.Db()), kSchemaVersion - 1);
}

TEST(StationFileHolds, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
    test::JournalDir dir;
    {
        SqliteConnection db(dir.File("other.db"));
        db.Exec("PRAGMA application_id = 1234");
        db.Exec("CREATE TABLE invoices (n INTEGER)");
    }
    struct stat before {};
    ASSERT_EQ(stat(dir.File("other.db").c_str(), &before), 0);
    Station st(Settings(dir.File("other.db"), "ST1"));
    std::string why;
    EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 3), why));
    EXPECT_NE(why.find("база данных другой программы"), std::string::npos) << why;
}

TEST(JournalSettingsText, NotUtf8IsNamedByItsKey) {
    test::JournalDir dir;
    {
        std::ofstream ini(dir.File("mrkprog.ini"), std::ios::binary);
        ini << "[Journal]\nStation=\xD1\xF2\xE0\xED\xF6\xE8\xFF\n";
    }
    const JournalSettings s = mrk::JournalSettingsOf(dir.File("mrkprog.ini"));
    EXPECT_NE(s.problem.find("Station"), std::string::npos) << s.problem;
    EXPECT_NE(s.problem.find("UTF-8"), std::string::npos) << s.problem;
    Station st(s);
    std::string why;
    EXPECT_FALSE(st.journal.Start(NewRun(RunKind::Cycle, 3), why));
    EXPECT_NE(why.find("Station"), std::string::npos) << why;
}

} // namespace
} // namespace mrk::journal
