// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace kavio {

class HttpClient;

// Crash reports: when the player crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) a report (version, signal, backtrace) is written into its own
// folder inside the application folder; on a later launch the reports of
// earlier crashes can be sent to the configured endpoint.
//
// The application starts it only when the user allows it
// (`sendAnonymousStatistics`); even then nothing leaves the machine unless
// an https endpoint is configured (build setting KAVIO_CRASH_REPORT_URL).
// The application secret (build setting KAVIO_APP_SECRET) goes only to
// that endpoint, in a request header, and is never logged or written into
// a report.
//
// Main thread; one started reporter per process. Failures are logged:
// `start` returns false when the folder can't be made; sending reports its
// outcome through `sendingFinished`, keeping every report not accepted.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    static inline const QString folderName = QStringLiteral("CrashReports");
    static inline const QByteArray secretHeader = QByteArrayLiteral("X-Kavio-App-Secret");
    // Reports are sent up to this size.
    static constexpr qint64 maximumReportSize = 1 << 20;

    struct Settings {
        QString folder; // where the reports go
        QUrl endpoint; // https; empty: nothing is sent
        QByteArray secret;
        QString version;
    };

    // The folder inside `applicationFolder`, the endpoint and the secret of
    // this build, the program's version.
    static Settings buildSettings(const QString& applicationFolder);

    explicit CrashReporter(Settings settings, QObject* parent = nullptr);
    ~CrashReporter() override;
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Makes the folder and installs the crash handler.
    bool start();
    bool isStarted() const { return started_; }

    // The reports waiting in the folder, oldest first.
    QStringList pendingReports() const;
    // Sends each waiting report to the endpoint; one the endpoint accepts
    // (2xx) is deleted. Without an https endpoint nothing is sent.
    void sendPendingReports();

    // For tests and special set-ups: how the endpoint is verified (for
    // instance also against a private certificate authority).
    void setTls(HttpTls tls) { tls_ = std::move(tls); }

signals:
    void sendingFinished(int accepted, int failed);

private:
    void sendNext();

    Settings settings_;
    bool started_ = false;
    HttpTls tls_;
    std::unique_ptr<HttpClient> http_; // made by the first sending
    QStringList queue_;
    int accepted_ = 0;
    int failed_ = 0;
};

} // namespace kavio
