#include "linux/bus_session.h"

#include <sys/stat.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <cstdio>

#include "linux/notice.h"

namespace quellin::qt {

namespace {

NameHolder Holder(QDBusConnection& bus) {
    NameHolder holder;
    const QDBusReply<uint> pid = bus.interface()->servicePid(PROGRAM_SERVICE);
    if (!pid.isValid() || pid.value() == 0) return holder;
    holder.pid = pid.value();
    const QString proc = QString("/proc/%1/").arg(holder.pid);
    QFile cmdline(proc + "cmdline");
    if (cmdline.open(QIODevice::ReadOnly)) {
        QByteArray arguments = cmdline.read(4096);
        while (arguments.endsWith('\0')) arguments.chop(1);
        holder.command = arguments.replace('\0', ' ').toStdString();
    }
    // Another copy runs this very file; a program that only calls itself
    // quellin does not.
    struct stat theirs {};
    struct stat ours {};
    holder.quellin = stat(QFile::encodeName(proc + "exe").constData(), &theirs) == 0 &&
                     stat("/proc/self/exe", &ours) == 0 && theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
    return holder;
}

}  // namespace

bool ClaimProgramName(QDBusConnection bus, const std::string& serves) {
    const auto reply = bus.interface()->registerService(PROGRAM_SERVICE, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return true;
    const NameHolder holder = Holder(bus);
    std::fprintf(stderr, "quellin: %s\n", NameHeldMessage(holder, serves).c_str());
    // Started from the menu, the user sees no stderr; another copy has its
    // window to show.
    const NameHeldNotice notice = NameHeldNoticeFor(holder, serves);
    if (!notice.summary.empty())
        NotifyAndWait(QString::fromStdString(notice.summary), QString::fromStdString(notice.body));
    return false;
}

}  // namespace quellin::qt
