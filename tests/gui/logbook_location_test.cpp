// Where the logbook lives, as the operator sets it and tries it against a real PostgreSQL
// server, and another workstation's logbook file sent to that server from the main window.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>

#include "gui/app/brenmoor_dlg.h"
#include "gui/log/logbook_location_dlg.h"
#include "gui_fixture.h"
#include "platform/log/fleet_logbook.h"
#include "platform/log/sql_logbook.h"
#include "support/pg_server.h"

namespace qv {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name), was_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, was_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray was_;
    bool had_ = false;
};

struct LogbookLocationDialog : test::GuiFixture {
    template <class W>
    W* child(QWidget& dialog, const char* name) {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void enter(CLogbookLocationDlg& d, const std::string& host, int port, const std::string& db,
               const std::string& user) {
        child<QRadioButton>(d, "serverRadio")->setChecked(true);
        child<QLineEdit>(d, "hostEdit")->setText(QString::fromStdString(host));
        child<QSpinBox>(d, "portSpin")->setValue(port);
        child<QLineEdit>(d, "databaseEdit")->setText(QString::fromStdString(db));
        child<QLineEdit>(d, "userEdit")->setText(QString::fromStdString(user));
    }
    QString tried(CLogbookLocationDlg& d) {
        child<QPushButton>(d, "tryButton")->click();
        return child<QLabel>(d, "tryResultLabel")->text();
    }
    // The password the program documents: PostgreSQL's password file, readable by its owner
    // alone (libpq ignores it otherwise).
    void passwordFile(const std::string& line) {
        const std::string path = home.path() + "/pgpass";
        std::ofstream(path) << line << "\n";
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    std::string settingsText() const {
        QFile file(QString::fromStdString(home.config() + "/VARNHOLT/QV-L70s.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
};

TEST_F(LogbookLocationDialog, OkSavesWhatIsEnteredForTheNextStartAndCancelSavesNothing) {
    {
        CLogbookLocationDlg d(context);
        EXPECT_TRUE(child<QRadioButton>(d, "localRadio")->isChecked());
        EXPECT_FALSE(child<QPushButton>(d, "tryButton")->isEnabled());
        // Nothing set: PGSSLMODE or a service file decides, as for psql.
        EXPECT_EQ(child<QComboBox>(d, "tlsCombo")->currentText(), QStringLiteral("default"));
        EXPECT_FALSE(child<QLabel>(d, "environmentLabel")->isVisibleTo(&d));
        enter(d, "logbook.lab", 5433, "lab", "qv");
        d.reject();
    }
    EXPECT_FALSE(savedLogbookLocation(profile).isServer());
    EXPECT_EQ(settingsText().find("logbook.lab"), std::string::npos);
    EXPECT_TRUE(prompter.asked.empty());

    {
        CLogbookLocationDlg d(context);
        enter(d, "", 5433, "lab", "qv");
        auto* ok = child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());  // a server needs a host or a service
        child<QLineEdit>(d, "hostEdit")->setText(QStringLiteral("logbook.lab"));
        child<QLineEdit>(d, "hostEdit")->textEdited(QStringLiteral("logbook.lab"));
        child<QComboBox>(d, "tlsCombo")->setCurrentText(QStringLiteral("verify-full"));
        child<QLineEdit>(d, "serviceEdit")->setText(QStringLiteral("qvlab"));
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const LogbookLocation saved = savedLogbookLocation(profile);
    EXPECT_TRUE(saved.isServer());
    EXPECT_EQ(saved.host, "logbook.lab");
    EXPECT_EQ(saved.port, 5433);
    EXPECT_EQ(saved.database, "lab");
    EXPECT_EQ(saved.user, "qv");
    EXPECT_EQ(saved.tlsMode, "verify-full");
    EXPECT_EQ(saved.service, "qvlab");
    ASSERT_EQ(prompter.ids(), std::vector<int>{kStrLogbookLocationSaved});
    EXPECT_EQ(prompter.asked[0].suffix, "\npostgresql://qv@logbook.lab:5433/lab?service=qvlab");

    // Opened again it shows what is saved; OK without a change says nothing more.
    CLogbookLocationDlg again(context);
    EXPECT_TRUE(child<QRadioButton>(again, "serverRadio")->isChecked());
    EXPECT_EQ(child<QLineEdit>(again, "hostEdit")->text(), QStringLiteral("logbook.lab"));
    EXPECT_EQ(child<QComboBox>(again, "tlsCombo")->currentText(), QStringLiteral("verify-full"));
    child<QDialogButtonBox>(again, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(prompter.asked.size(), 1u);
}

// QV_LOGBOOK decides this run: the dialog says so, and never shows the URI's password.
TEST_F(LogbookLocationDialog, SaysThatQvLogbookGoesBeforeTheSettingsWithoutItsPassword) {
    const ScopedEnv env("QV_LOGBOOK", "postgresql://qv:hush-hush@db.lab:6543/lab");
    CLogbookLocationDlg d(context);
    auto* label = child<QLabel>(d, "environmentLabel");
    EXPECT_TRUE(label->isVisibleTo(&d));
    EXPECT_TRUE(label->text().contains(QStringLiteral("postgresql://qv@db.lab:6543/lab")))
        << label->text().toStdString();
    EXPECT_FALSE(label->text().contains(QStringLiteral("hush-hush")));
}

// Try connects as entered, the password from the password file, and tells what it found.
TEST_F(LogbookLocationDialog, TryTellsWhatTheServerSaysAndNoPasswordIsSaved) {
    test::PgServer server;
    server.createDatabase("lab");
    ASSERT_TRUE(server.sql("CREATE ROLE qv_ws LOGIN PASSWORD 'ws-secret';"));
    const std::string entry = "127.0.0.1:" + std::to_string(server.port()) + ":lab:qv_ws:";
    passwordFile(entry + "ws-secret");
    const ScopedEnv pgpass("PGPASSFILE", home.path() + "/pgpass");

    CLogbookLocationDlg d(context);
    enter(d, "127.0.0.1", server.port(), "lab", "qv_ws");
    EXPECT_TRUE(tried(d).startsWith(QStringLiteral("Connected; the database holds no logbook")));
    // Set up by its owner: the logbook's version is named.
    SqlLogbook owner(
        *locationFromUri(server.uri(server.adminUser(), server.adminPassword(), "lab"), nullptr));
    ASSERT_TRUE(owner.isOpen()) << owner.why();
    ASSERT_TRUE(server.sql("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO qv_ws;", "lab"));
    EXPECT_EQ(tried(d).toStdString(), "Connected; the logbook is of version " +
                                          std::to_string(SqlLogbook::kSchemaVersion) + ".");

    passwordFile(entry + "not-the-password");
    const QString refused = tried(d);
    EXPECT_TRUE(
        refused.startsWith(QStringLiteral("Not connected: the user or its password was "
                                          "not accepted.")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("PostgreSQL says:")));
    EXPECT_TRUE(refused.contains(QStringLiteral("password authentication failed")));

    child<QLineEdit>(d, "databaseEdit")->setText(QStringLiteral("no_such_lab"));
    passwordFile("*:*:*:qv_ws:ws-secret");
    EXPECT_TRUE(tried(d).contains(QStringLiteral("the database does not exist")));
    // An edit clears what the last try found: it held for other fields.
    child<QLineEdit>(d, "databaseEdit")->textEdited(QStringLiteral("lab"));
    EXPECT_TRUE(child<QLabel>(d, "tryResultLabel")->text().isEmpty());

    child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(savedLogbookLocation(profile).user, "qv_ws");
    const std::string settings = settingsText();
    EXPECT_NE(settings.find("qv_ws"), std::string::npos);
    EXPECT_EQ(settings.find("ws-secret"), std::string::npos);
}

// Another workstation's logbook file goes to the server each record once; a file that is no
// logbook is refused and left exactly as it was.
TEST_F(LogbookLocationDialog, TheMainWindowSendsALogbookFileToTheServerOnlyOnce) {
    test::PgServer server;
    server.createDatabase("lab");
    const auto at =
        locationFromUri(server.uri(server.adminUser(), server.adminPassword(), "lab"), nullptr);
    FleetLogbook fleet(*at, std::make_unique<SqlLogbook>(home.path() + "/own.sqlite"));
    const std::string other = home.path() + "/other.sqlite";
    {
        SqlLogbook file(other);
        for (int day : {1, 2}) {
            CheckRecord r = emptyRecord(RecordKind::Repeatability, {2026, 12, day, 9, 0, 0});
            r.serial = "L70S-000001";
            r.workstation = "LAB-7";
            file.record(r);
        }
    }
    const std::string notes = home.path() + "/notes.sqlite";
    std::ofstream(notes) << "not a logbook";

    SqlLogbook plain(home.path() + "/plain.sqlite");
    TaskDialogs local;
    local.logbook = &plain;
    EXPECT_FALSE(CBrenmoorDlg(context, local).sendLogbookAction()->isEnabled());

    TaskDialogs tasks;
    tasks.logbook = &fleet;
    CBrenmoorDlg w(context, tasks);
    ASSERT_TRUE(w.sendLogbookAction()->isEnabled());
    EXPECT_TRUE(w.locationAction()->isEnabled());
    prompter.files = {other, other, notes};
    for (int i = 0; i < 3; ++i) w.sendLogbookAction()->trigger();
    ASSERT_EQ(prompter.ids(),
              (std::vector<int>{kStrLogbookFileSent, kStrLogbookFileSent, kStrLogbookFileNotSent}));
    EXPECT_EQ(prompter.asked[0].suffix,
              "\n" + other + "\nsent 2, already on the server 0, not sent 0");
    EXPECT_EQ(prompter.asked[1].suffix,
              "\n" + other + "\nsent 0, already on the server 2, not sent 0");
    const auto records = fleet.records("L70S-000001");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].workstation, "LAB-7");
    std::ifstream kept(notes);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a logbook");
}

}  // namespace
}  // namespace qv
