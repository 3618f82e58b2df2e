#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include "Ser2net.h"
#include "SimProcess.h"

namespace simtest {

// The simulator, logging every frame it takes, behind Debian's ser2net with certificates made
// for the test: the line as the server opens it is 9600 8N1, which RFC 2217 clients change.
class SimBehindSer2net : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.makeCertificates()) << server.error().toStdString();
        ASSERT_TRUE(sim.start({QStringLiteral("--log"), sim.pathInFolder(QStringLiteral("log"))}))
            << sim.standardError().constData();
        ASSERT_TRUE(server.start(sim.link(), QStringLiteral("9600n81")))
            << server.error().toStdString();
    }
    // The frames the node took, in the log's form.
    QStringList logged() const {
        return SimProcess::loggedFrames(sim.pathInFolder(QStringLiteral("log")));
    }

    SimProcess sim;
    Ser2net server;
};

}  // namespace simtest
