#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "CommZTK90.h"
#include "MessagePresenter.h"
#include "PortMap.h"
#include "SerialDevices.h"
#include "Session.h"
#include "form/MainForm.h"

namespace brisa {

// Which device each PC port COM1: .. COM16: stands for on this machine. The map lives in
// section "Puertos" of the settings file (keys COM1 .. COM16, a device path each; a missing key
// means /dev/ttyS<n-1>; AdaptadorCOM1 .. the USB adapter chosen for it, as
// ztklink::adapterIdentity gives it) and feeds the link driver, which refuses a name that now
// leads to another adapter. The "Seteos" page shows the device of the chosen port, offers the
// serial devices found, each by the one name that leads to it alone, and takes a path typed by
// hand (pseudo-terminals are never enumerated).
class PortDevices : public QObject {
    Q_OBJECT
  public:
    using ListDevices = std::function<QList<ztklink::SerialDevice>()>;

    PortDevices(form::MainForm& form, Session& session, ztklink::CommZTK90& driver,
                MessagePresenter& messages, ListDevices listDevices, QObject* parent = nullptr);

    static constexpr const char* Section = "Puertos";

    // The map that section "Puertos" of `settingsPath` describes (defaults where it is silent).
    static ztklink::PortMap readMap(const QString& settingsPath);
    // The first port (1 .. 16) whose device is `device`, whatever name the map gives it (its
    // stable link or its kernel name); 0 when none. A by-id link that several of the devices
    // `present` claim is no name of any of them. `root` as for ztklink::listSerialDevices.
    static int portOf(const ztklink::SerialDevice& device, const ztklink::PortMap& map,
                      const QList<ztklink::SerialDevice>& present = {},
                      const QString& root = QStringLiteral("/"));
    // The line that lists a device: "/dev/serial/by-id/... (FTDI FT232R USB UART · A5XK3RJH,
    // USB 0403:6001) — COM3:", with what its name means when that needs saying.
    static QString deviceLine(const ztklink::SerialDevice& device, int port);
    static QString adapterKey(int port);

    // Reads the map from the settings file and hands it to the driver. Writes nothing.
    void load();
    const ztklink::PortMap& map() const { return map_; }
    // Shows the device of the chosen port on the page.
    void showCurrent();
    // Looks for serial devices again and offers them in cbDevices.
    void refresh();
    // Makes `device` the one of the chosen port: saved in "Puertos" (other keys kept) with the
    // adapter it leads to now, and handed to the driver. Tells the user why when it cannot.
    bool assign(const QString& device);
    // Whether the link driver has `device` open now (its connection, for a server's port).
    bool linkHolds(const QString& device) const;
    // A device came or went (udev tells): the list follows, and the adapter of the port in use
    // is named on the status line. The driver opens it again on the next request.
    void deviceAdded(const QString& device);
    void deviceRemoved(const QString& device);

  private:
    void cbDevices_Click();
    void applyToDriver(int port);
    // Whether `device` (a kernel path) is the one of the port the driver uses.
    bool inUse(const QString& device, const ztklink::SerialDevice* known) const;

    form::MainForm& form_;
    Session& session_;
    ztklink::CommZTK90& driver_;
    MessagePresenter& messages_;
    ListDevices listDevices_;
    ztklink::PortMap map_;
    QList<ztklink::SerialDevice> found_;
};

}  // namespace brisa
