// Where the logbook lives: a connection URI as an administrator writes it, what goes before what
// (the command line, then QV_LOGBOOK, then the settings), and the password kept out of every
// name the program shows or saves.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/app/qt_profile_store.h"
#include "platform/log/logbook_location.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(LogbookLocation, AUriIsReadAsLibpqReadsItAndItsNameNeverCarriesThePassword) {
    struct Case {
        const char* uri;
        bool valid;
        const char* name;  // as shown and kept beside waiting records
        const char* tlsMode;
    };
    for (const Case& c : {
             Case{"postgresql://qv@dbhost:5433/lab?sslmode=require", true,
                  "postgresql://qv@dbhost:5433/lab", "require"},
             Case{"postgres://ws:s3cr%40t@10.0.0.5/qv_logbook", true,
                  "postgresql://ws@10.0.0.5/qv_logbook", ""},
             Case{"postgresql:///lab?service=plant", true,
                  "postgresql://localhost/lab?service=plant", ""},
             Case{"postgresql://h/lab?sslmode=sometimes", false, "", ""},
             Case{"postgresql://h:99999/lab", false, "", ""},
             Case{"mysql://h/lab", false, "", ""},
             Case{"postgresql://h/lab?bad%20key=1", false, "", ""},
             Case{"", false, "", ""},
         }) {
        SCOPED_TRACE(c.uri);
        std::string why;
        const auto l = locationFromUri(c.uri, &why);
        ASSERT_EQ(l.has_value(), c.valid) << why;
        if (!c.valid) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(l->name(), c.name);
        EXPECT_EQ(l->tlsMode, c.tlsMode);
    }
    EXPECT_EQ(locationFromUri("postgres://ws:s3cr%40t@h/db", nullptr)->password, "s3cr@t");
}

TEST(LogbookLocation, TheCommandLineThenQvLogbookThenTheSettingsDecide) {
    test::TempHome home;
    QtProfileStore profile;
    LogbookLocation saved;
    saved.kind = LogbookLocation::Kind::Server;
    saved.host = "settings-host";
    saved.password = "never-saved";
    saveLogbookLocation(profile, saved);
    const auto host = [&profile](LogbookChoice choice) {
        std::string why;
        const auto l = chosenLogbookLocation(profile, choice, &why);
        return l ? (l->isServer() ? l->host : std::string("local")) : "refused: " + why;
    };
    EXPECT_EQ(host(LogbookChoice::InForce), "settings-host");
    EXPECT_EQ(host(LogbookChoice::Local), "local");
    qputenv("QV_LOGBOOK", "postgresql://qv@env-host/lab");
    EXPECT_EQ(host(LogbookChoice::InForce), "env-host");
    EXPECT_EQ(host(LogbookChoice::Server), "env-host");
    EXPECT_EQ(host(LogbookChoice::Local), "local");
    qputenv("QV_LOGBOOK", "not a uri");
    EXPECT_EQ(host(LogbookChoice::InForce).rfind("refused: QV_LOGBOOK", 0), 0u);
    qunsetenv("QV_LOGBOOK");
    saveLogbookLocation(profile, LogbookLocation{});
    EXPECT_EQ(host(LogbookChoice::Server).rfind("refused: no logbook server", 0), 0u);

    QFile settings(QString::fromStdString(home.config() + "/VARNHOLT/QV-L70s.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("never-saved"));
}

}  // namespace
}  // namespace qv
