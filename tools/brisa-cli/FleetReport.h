#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "FleetPlan.h"
#include "FleetRun.h"
#include "files/SafeFile.h"

// The fleet's report (--report): every row's outcome as JSON or CSV.
namespace brisacli::fleet {

// The report's bytes: a JSON array of rows, or CSV with a header line.
QByteArray reportBytes(bool json, const QList<PlanRow>& rows, const QList<RowRun>& runs);

// A report replaces only an empty file or an earlier report: a plan given as the report's
// name by mistake stays the plan.
brisa::files::Kind reportKind();

QString reportFailure(const brisa::files::Error& e);

}  // namespace brisacli::fleet
