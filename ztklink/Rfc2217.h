#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "SerialPort.h"
#include "ztklink_export.h"

namespace ztklink {

// The client's side of telnet with the COM port option (RFC 2217), on bytes alone: it takes
// what the server sends, separates the line's data from telnet, answers the server's options
// and sets the line once the server agrees to the COM port option. It has no socket and no
// timers: what it sends and what it learns go out through Events, so that it can be driven by
// a test byte by byte. The port that owns it decides when to give up.
class ZTKLINK_EXPORT Rfc2217Negotiation {
  public:
    // PURGE-DATA values: what the server discards.
    static constexpr int PurgeReceive = 1, PurgeTransmit = 2;

    enum class Refusal {
        ComPort,       // the server refuses the COM port option
        LineSettings,  // the server applied another setting than the one asked for
    };

    struct Events {
        // Bytes for the server.
        std::function<void(const QByteArray&)> send;
        // One byte of the line's data.
        std::function<void(char)> data;
        // The server said something of telnet for the first time since reset().
        std::function<void()> heardTelnet;
        // The server acknowledged every line setting as asked.
        std::function<void()> lineSet;
        // The server refused; `asked` and `given` name the setting (LineSettings only).
        std::function<void(Refusal, const QString& asked, const QString& given)> refused;
        // The server confirmed a purge of what it had received.
        std::function<void()> receivePurged;
    };

    explicit Rfc2217Negotiation(Events events) : events_(std::move(events)) {}

    // A new connection: nothing said or agreed yet.
    void reset();
    // The connection is gone: nothing more is taken or sent until reset().
    void close();

    // Bytes from the server. Events raised on the way may close(): the rest is then dropped.
    void take(const QByteArray& bytes);
    // The client's own offer (binary both ways, the COM port option), for what it has not
    // offered yet.
    void offer();

    // The line settings to ask for: kept, and sent at once while the option is on (they are
    // then awaited again).
    void setLine(const LineSettings& settings);
    void setDtr(bool on);

    bool heardTelnet() const { return heardTelnet_; }
    // The server agreed to the COM port option.
    bool comPortOn() const { return comPortOn_; }

    // A COM port command as it goes to the server.
    static QByteArray command(quint8 command, const QByteArray& value);
    static QByteArray purge(int what);
    // The line's data as it goes to the server (IAC doubled).
    static QByteArray escape(const QByteArray& bytes);

  private:
    void heard();
    void negotiate(quint8 verb, quint8 option);
    void subnegotiation(const QByteArray& sb);
    void sendOption(quint8 verb, quint8 option);
    void sendLineSettings();
    void sendDtr();

    Events events_;
    int generation_ = 0;  // one per connection, and one more when it closes
    LineSettings settings_;
    bool dtr_ = false;
    bool heardTelnet_ = false;

    enum class Telnet { Data, Iac, Verb, Sb, SbIac } telnet_ = Telnet::Data;
    quint8 verb_ = 0;
    QByteArray sb_;
    bool comPortOn_ = false;
    bool willSent_[256] = {};
    bool doSent_[256] = {};
    int awaited_ = 0;  // bit per line setting (baud, size, parity, stop) not yet acknowledged
};

}  // namespace ztklink
