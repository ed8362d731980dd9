// A launch reduced to its single-instance claim, for the tests that race real processes: prints the role
// it got ("primary", "secondary" or "unanswered"); a primary then prints "reopen" for each hand-over it
// hears and runs until it is killed. Usage: pebbla_instance_probe DATA_FOLDER ANSWER_WAIT_MS
#include "host/single_instance.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) return 2;
    pebbla::host::SingleInstance instance(QString::fromLocal8Bit(argv[1]),
                                          std::chrono::milliseconds(QByteArray(argv[2]).toInt()));
    QObject::connect(&instance, &pebbla::host::SingleInstance::reopenRequested, [] {
        std::fputs("reopen\n", stdout);
        std::fflush(stdout);
    });
    using Role = pebbla::host::SingleInstance::Role;
    const Role role = instance.claim();
    std::fputs(role == Role::primary     ? "primary\n"
               : role == Role::secondary ? "secondary\n"
                                         : "unanswered\n",
               stdout);
    std::fflush(stdout);
    if (role == Role::secondary) return 0;
    if (role == Role::unanswered) return 3;
    return application.exec();
}
