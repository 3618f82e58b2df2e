#pragma once

#include <QObject>
#include <QString>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace brisa {

// Serial devices coming and going, as udev announces them once their node and links are in
// place: libudev's monitor socket watched on the event loop, no thread and no polling. Where
// udev does not run (a container, a machine without it) nothing is ever announced.
class DeviceMonitor : public QObject {
    Q_OBJECT
  public:
    explicit DeviceMonitor(QObject* parent = nullptr);
    ~DeviceMonitor() override;
    bool watching() const { return notifier_ != nullptr; }

  signals:
    // The kernel's path of the device ("/dev/ttyUSB0").
    void added(const QString& device);
    void removed(const QString& device);

  private:
    void receive();

    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brisa
