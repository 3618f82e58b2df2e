/*
 * Turns udev's netlink announcements for the tty subsystem into added and removed signals. The
 * constructor builds the monitor and gives its descriptor to a QSocketNotifier, whose activations
 * call receive; receive reads one device and emits by its action. If any step fails, notifier_
 * stays null, watching() is false and nothing is ever emitted.
 */
#include "DeviceMonitor.h"

#include <libudev.h>

#include <QSocketNotifier>

namespace brisa {

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    udev_ = udev_new();
    // Each early return leaves notifier_ null, and the destructor releases only what was made.
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceMonitor::receive);
}

DeviceMonitor::~DeviceMonitor() {
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void DeviceMonitor::receive() {
    // One message per notification; the notifier fires again while more are waiting.
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device) return;
    const char* action = udev_device_get_action(device);
    const char* node = udev_device_get_devnode(device);
    QString path = node ? QString::fromLocal8Bit(node) : QString();
    if (path.isEmpty()) {
        // umockdev and some kernels leave the node out; the name gives it.
        if (const char* name = udev_device_get_sysname(device))
            path = QStringLiteral("/dev/") + QString::fromLocal8Bit(name);
    }
    const QString what = action ? QString::fromLatin1(action) : QString();
    // The action and node strings belong to the device, so they are copied before it is released.
    udev_device_unref(device);
    if (path.isEmpty()) return;
    if (what == QLatin1String("add"))
        emit added(path);
    else if (what == QLatin1String("remove"))
        emit removed(path);
}

}  // namespace brisa
