#pragma once

#include "App.h"
#include "QtSerialPort.h"
#include "SimProcess.h"

namespace simtest {

// Points the core's COM1: at the simulator's link (PLC port B).
inline void pointAppAt(brisa::App& app, const SimProcess& sim) {
    ztklink::PortMap map;
    map.set(1, sim.link());
    app.ZTK90->qtPort()->setPortMap(map);
    (void)app.ZTK90->setCOMM(1);
    app.ZTK90->setPuertoPLC(ztklink::B);
}

// The window's core started as every host starts it (headless: the defaults, no settings file
// read or written), in the simulator's folder, on the simulator's link as COM1:.
inline void linkAppToSim(brisa::App& app, const SimProcess& sim) {
    app.startUp(sim.pathInFolder(QString()), brisa::App::Host::Headless);
    pointAppAt(app, sim);
}

}  // namespace simtest
