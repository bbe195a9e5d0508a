// SPDX-License-Identifier: GPL-3.0-or-later
#include "RadioTestServer.h"

#include "medialibrary/MLRadioDnsHelper.h"
#include "medialibrary/MLRadioSystemResolver.h"
#include "platform/log/Logger.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace kavio {
namespace {

using test::FakeResolver;

// Checks how the address of a directory server is found: the directory's name is resolved to
// addresses, these are resolved back to names, names outside the domain are dropped, and one of
// the rest becomes the base URL. Most tests put their answers into the forward and reverse maps of
// a FakeResolver; the last one runs the system resolver in a child process with its own hosts
// file. They share the settings built here, whose two fallback hosts serve when nothing usable is
// found. A LogCapture has to exist before the call whose log lines are checked.
MLRadioDirectory directory()
{
    MLRadioDirectory d;
    d.dnsName = "all.api.radio.test";
    d.domain = "api.radio.test";
    d.fallbackHosts = {"fb1.api.radio.test", "fb2.api.radio.test"};
    return d;
}

TEST(MLRadioDnsHelper, AcceptsOnlyValidHostNamesInsideTheDomain)
{
    const QString domain = "api.radio-browser.info";
    // Each pair is the name given and the name expected. Letters become lower case, one trailing
    // dot is dropped, and the bare domain itself is accepted.
    const std::vector<std::pair<QString, QString>> accepted = {
        {"de1.api.radio-browser.info", "de1.api.radio-browser.info"},
        {"DE1.API.Radio-Browser.Info.", "de1.api.radio-browser.info"},
        {"api.radio-browser.info", "api.radio-browser.info"},
        {"a-1.b.api.radio-browser.info", "a-1.b.api.radio-browser.info"},
    };
    for (const auto& [name, expected] : accepted) {
        const auto host = MLRadioDnsHelper::serverName(name, domain);
        ASSERT_TRUE(host) << name.toStdString();
        EXPECT_EQ(*host, expected);
    }
    // DNS allows at most 63 characters in a label, so 64 is the shortest label that is too long.
    const QString longLabel(64, u'a');
    QString longName;
    // Ten characters are added per turn until the length is 240. With the 22 characters of the
    // domain that makes 262, above the 253 a host name may have, while each label stays within its
    // own limit.
    while (longName.size() < 240)
        longName += "abcdefghi.";
    // Being inside the domain means ending in it at a label border: "evilapi.radio-browser.info"
    // ends in the same letters but is another domain, and a name that merely starts with the
    // domain is outside too. The line-break entries matter because a pattern anchored at the end
    // of a line would let them pass.
    for (const QString& name : {QString(""),
                                QString("."),
                                QString("evil.example.org"),
                                QString("evilapi.radio-browser.info"),
                                QString("api.radio-browser.info.evil.example.org"),
                                QString("radio-browser.info"),
                                QString("a..api.radio-browser.info"),
                                QString(".api.radio-browser.info"),
                                QString("-a.api.radio-browser.info"),
                                QString("a-.api.radio-browser.info"),
                                QString("a_b.api.radio-browser.info"),
                                QString("a b.api.radio-browser.info"),
                                QString("de1.api.radio-browser.info\n"),
                                QString("de1.api.radio-browser.info\n.api.radio-browser.info"),
                                QString("x/y.api.radio-browser.info"),
                                QString::fromUtf8("d\u00e9.api.radio-browser.info"),
                                QString::fromUtf8("\ufffd.api.radio-browser.info"),
                                longLabel + ".api.radio-browser.info",
                                longName + "api.radio-browser.info",
                                QString("127.0.0.1"),
                                QString("de1.api.radio-browser.info..")}) {
        EXPECT_FALSE(MLRadioDnsHelper::serverName(name, domain)) << name.toStdString();
    }
}

TEST(MLRadioDnsHelper, KeepsCheckedReverseNamesOfEveryAddressWithDuplicates)
{
    FakeResolver resolver;
    // The five addresses take different ways: a good name, a name from another domain, no name at
    // all, a good name in other spelling for an IPv6 address, and a name with a control sequence.
    resolver.forward["all.api.radio.test"] = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"),
                                              QStringLiteral("10.0.0.3"), QStringLiteral("2001:db8::4"),
                                              QStringLiteral("10.0.0.5")};
    resolver.reverse["10.0.0.1"] = "de1.api.radio.test";
    resolver.reverse["10.0.0.2"] = "forged.example.org"; // a PTR record someone else controls
    // 10.0.0.3 has no name
    resolver.reverse["2001:db8::4"] = "DE1.api.radio.test.";
    resolver.reverse["10.0.0.5"] = "nl1.api.radio.test\x1b[2J";
    test::LogCapture capture;
    const QStringList servers = MLRadioDnsHelper::lookupServers(resolver, directory(), Logger("MLRadioDnsHelper"));
    EXPECT_EQ(servers, QStringList({"de1.api.radio.test", "de1.api.radio.test"}));
    EXPECT_TRUE(capture.contains("Ignored server name outside the directory's domain: forged.example.org"));
    EXPECT_TRUE(capture.contains("nl1.api.radio.test\\u001b[2J"));
}

TEST(MLRadioDnsHelper, FallsBackWhenNothingUsableIsFound)
{
    struct Case {
        const char* what;
        std::function<void(FakeResolver&)> setUp;
    };
    // The first case leaves the resolver empty, so even the forward look-up finds nothing; the
    // others get addresses but no name that passes the domain check.
    const std::vector<Case> cases = {
        {"look-up fails", [](FakeResolver&) {}},
        {"no address has a name",
         [](FakeResolver& r) {
             r.forward["all.api.radio.test"] = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
         }},
        {"every name is forged",
         [](FakeResolver& r) {
             r.forward["all.api.radio.test"] = {QStringLiteral("10.0.0.1")};
             r.reverse["10.0.0.1"] = "api.radio.test.evil.example.org";
         }},
    };
    for (const Case& c : cases) {
        FakeResolver resolver;
        c.setUp(resolver);
        test::LogCapture capture;
        const QString url = MLRadioDnsHelper::resolveBaseURL(resolver, directory(), Logger("MLRadioDnsHelper"));
        // Either fallback host is correct, because the choice between them is not fixed.
        EXPECT_TRUE(url == "https://fb1.api.radio.test/json" || url == "https://fb2.api.radio.test/json")
            << c.what << ": " << url.toStdString();
        // The log line has the same form as for servers that were found and lists both fallbacks
        // in their configured order.
        EXPECT_TRUE(capture.contains("Founded Radio Browser API servers: fb1.api.radio.test, fb2.api.radio.test"))
            << c.what;
    }
}

TEST(MLRadioDnsHelper, PicksUniformlyFromTheFoundServers)
{
    // Without found servers the first fallback is returned, and without fallbacks an empty string,
    // so a caller must be ready for an empty name.
    EXPECT_EQ(MLRadioDnsHelper::pickServer({}, {"fb1", "fb2"}), "fb1");
    EXPECT_EQ(MLRadioDnsHelper::pickServer({}, {}), "");
    EXPECT_EQ(MLRadioDnsHelper::pickServer({"only"}, {"fb1"}), "only");
    std::map<QString, int> counts;
    // The draw is over list entries and not over distinct names: "b" stands there twice and gets
    // two thirds of the draws. The standard deviation of the count for "a" is about 26, the square
    // root of 3000 * 1/3 * 2/3.
    for (int i = 0; i < 3000; ++i)
        ++counts[MLRadioDnsHelper::pickServer({"a", "b", "b"}, {"fb1"})];
    // Two names mean that "fb1" was never drawn while servers were available. It is checked first
    // because reading counts["a"] below would insert a missing key.
    ASSERT_EQ(counts.size(), 2u);
    // Expected 1000 and 2000; the bounds are more than ten deviations wide.
    EXPECT_GT(counts["a"], 700);
    EXPECT_LT(counts["a"], 1300);

    FakeResolver resolver;
    resolver.forward["all.api.radio.test"] = {QStringLiteral("10.0.0.1")};
    resolver.reverse["10.0.0.1"] = "de1.api.radio.test";
    test::LogCapture capture;
    EXPECT_EQ(MLRadioDnsHelper::resolveBaseURL(resolver, directory(), Logger("MLRadioDnsHelper")),
              "https://de1.api.radio.test/json");
    EXPECT_TRUE(capture.contains("Founded Radio Browser API servers: de1.api.radio.test"));
    // A port that is given appears in the URL; the address above, built from the directory
    // settings, has none.
    EXPECT_EQ(MLRadioDnsHelper::baseURL("h.example", 8443), "https://h.example:8443/json");
}

// The discovery through the real system resolver, answered from a private
// hosts file: a child run of this test program sees its own /etc/hosts
// (and an nsswitch.conf that asks only the files) in a private mount
// namespace, so no query leaves the machine. Where no such namespace can be
// made, the test is skipped: the real resolver is never asked otherwise.
constexpr const char* childVariable = "KAVIO_RADIO_HOSTS_CHILD";

TEST(MLRadioDnsHelper, SystemResolverWithPrivateHostsFile)
{
    // This branch is the child run. It must come before the code that starts a child, or every
    // child would start another one.
    if (std::getenv(childVariable)) {
        MLRadioSystemResolver resolver;
        const QStringList servers = MLRadioDnsHelper::lookupServers(resolver, directory(), Logger("MLRadioDnsHelper"));
        // The parent finds the result by this marker in the child's output.
        std::cout << "SERVERS " << servers.join(",").toStdString() << std::endl;
        EXPECT_TRUE(resolver.addresses("unknown.api.radio.test").empty());
        // Addresses come as numeric text, and only numeric text is resolved
        // back (a name is never looked up forward there).
        const std::vector<QString> de1 = resolver.addresses("de1.api.radio.test");
        EXPECT_NE(std::find(de1.begin(), de1.end(), QStringLiteral("127.0.3.1")), de1.end());
        EXPECT_FALSE(resolver.reverseName(QStringLiteral("de1.api.radio.test")));
        EXPECT_FALSE(resolver.reverseName(QString()));
        // This address is numeric but has no line in the hosts file, so there is no name to give.
        EXPECT_FALSE(resolver.reverseName(QStringLiteral("127.0.3.9")));
        const auto loopback = resolver.reverseName(QStringLiteral("::1"));
        ASSERT_TRUE(loopback);
        EXPECT_EQ(*loopback, "ip6-localhost");
        return;
    }
    // A missing unshare program also gives a non-zero result here, so that case is skipped in the
    // same way as a refused namespace.
    if (QProcess::execute("unshare", {"-m", "true"}) != 0)
        GTEST_SKIP() << "no private mount namespace here";

    const auto dir = test::makeTempDir("hosts");
    {
        // The inner block closes both files at its end, so their contents are written out before
        // the child mounts them.
        std::ofstream hosts(dir / "hosts");
        // Reverse look-ups answer the first name of an address's first line.
        hosts << "127.0.0.1 localhost\n"
                 "::1 ip6-localhost\n"
                 "127.0.3.1 de1.api.radio.test\n"
                 "127.0.3.2 forged.example.org\n"
                 "127.0.3.3 nl1.api.radio.test\n"
                 "127.0.3.4 de1.api.radio.test\n"
                 "127.0.3.1 all.api.radio.test\n"
                 "127.0.3.2 all.api.radio.test\n"
                 "127.0.3.3 all.api.radio.test\n"
                 "127.0.3.4 all.api.radio.test\n";
        std::ofstream nss(dir / "nsswitch.conf");
        nss << "hosts: files\n";
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childVariable, "1");
    child.setProcessEnvironment(env);
    // Mount errors go to the error channel; merging the channels lets the check below find them in
    // the one output it reads.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument "sh" after the script becomes $0, so the two files and the test program are $1
    // to $3. Passing them as arguments keeps paths with spaces intact. The && chain ensures that
    // the tests do not start unless both mounts worked.
    child.start("unshare",
                {"-m", "sh", "-c",
                 "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/nsswitch.conf && exec \"$3\" "
                 "--gtest_filter=MLRadioDnsHelper.SystemResolverWithPrivateHostsFile",
                 "sh", QString::fromStdString((dir / "hosts").string()),
                 QString::fromStdString((dir / "nsswitch.conf").string()), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    // A mount message without the marker means that the child never got as far as the look-up. A
    // child that printed its servers is judged by the checks below.
    if (output.contains("mount: ") && !output.contains("SERVERS"))
        GTEST_SKIP() << "bind mounts are not allowed here: " << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("SERVERS de1.api.radio.test,nl1.api.radio.test,de1.api.radio.test\n"))
        << output.toStdString();
}

} // namespace
} // namespace kavio
