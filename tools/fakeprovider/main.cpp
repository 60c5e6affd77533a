// The provider's stand-in as a program: prints its base URL as the first line, logs one line
// per request to standard error and ends on SIGTERM or SIGINT.
#include "tools/fakeprovider/fakeprovider.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // Blocked before any thread starts, so only the wait below receives them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    QCoreApplication application(argc, argv);
    FakeProviderSettings settings;
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Accepted x-Who."),
                                 QStringLiteral("key"), settings.Key);
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Accepted user."),
                                  QStringLiteral("user"), settings.User);
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Accepted password."),
                                      QStringLiteral("password"), settings.Password);
    const QCommandLineOption tenant(QStringLiteral("tenant"), QStringLiteral("Accepted tenant."),
                                    QStringLiteral("tenant"), settings.Tenant);
    parser.addOptions({key, user, password, tenant});
    parser.process(application);
    settings.Key = parser.value(key);
    settings.User = parser.value(user);
    settings.Password = parser.value(password);
    settings.Tenant = parser.value(tenant);

    FakeProvider provider(settings);
    provider.SetLog([](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    });
    provider.Start();
    std::printf("%s\n", provider.BaseUrl().toUtf8().constData());
    std::fflush(stdout);
    int received = 0;
    sigwait(&endSignals, &received);
    provider.Stop();
    return 0;
}
