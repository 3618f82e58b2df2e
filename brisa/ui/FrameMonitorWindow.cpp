/*
 * Shows the frame monitor's lines live in a window. FrameLineModel reads the monitor's lines
 * directly and turns each of its paired before/after signals into the matching Qt begin/end row
 * calls, so the view only redraws what changed. FrameMonitorWindow creates the monitor, points it
 * at the link, puts the model in a fixed-font list and wires pause, clear, save and the password
 * toggle to the monitor. A label counts the rows, and the scroll bar stays at the bottom while new
 * lines arrive unless the user has scrolled away.
 */
#include "FrameMonitorWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace brisa::ui {

using monitor::FrameLine;
using monitor::FrameMonitor;

FrameLineModel::FrameLineModel(const FrameMonitor& monitor, QObject* parent)
    : QAbstractListModel(parent), monitor_(monitor) {
    // The monitor always drops its oldest line, which is row 0, before it appends, so a single-row
    // removal is enough here.
    connect(&monitor, &FrameMonitor::aboutToRemoveFirst, this,
            [this] { beginRemoveRows({}, 0, 0); });
    connect(&monitor, &FrameMonitor::firstRemoved, this, [this] { endRemoveRows(); });
    connect(&monitor, &FrameMonitor::aboutToAppend, this, [this] {
        // This is read before the monitor appends, so the current count is the new row's index:
        // with 5 lines the new row is 5.
        const int row = rowCount();
        beginInsertRows({}, row, row);
    });
    connect(&monitor, &FrameMonitor::appended, this, [this] { endInsertRows(); });
    connect(&monitor, &FrameMonitor::aboutToClear, this, [this] {
        // Qt needs every begin call to have a matching end. With no rows there is nothing to
        // remove, so the flag stops cleared from calling endRemoveRows without a begin.
        clearing_ = rowCount() > 0;
        if (clearing_) beginRemoveRows({}, 0, rowCount() - 1);
    });
    connect(&monitor, &FrameMonitor::cleared, this, [this] {
        if (clearing_) endRemoveRows();
        clearing_ = false;
    });
}

void FrameLineModel::linesShownAnew() {
    // The row count does not change, only each row's text, so one dataChanged over every row is
    // enough and no rows are reset.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
}

int FrameLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(monitor_.lines().size());
}

QVariant FrameLineModel::data(const QModelIndex& index, int role) const {
    // Rows past the monitor's current size get an empty value instead of an index into lines().
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FrameLine& line = monitor_.lines()[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The same text is used for display and for screen readers, so passwords are hidden or
            // shown in both.
            return monitor::lineText(line, monitor_.showSecrets());
        case Qt::ForegroundRole:
            // A failed frame stands out; its verdict says what failed in words as well.
            if (line.verdict != ztklink::FrameVerdict::Ok) return QColor(0xA0, 0x30, 0x00);
            return {};
        default:
            return {};
    }
}

FrameMonitorWindow::FrameMonitorWindow(ztklink::CommZTK90& link, MessagePresenter& messages,
                                       QWidget* owner, FrameMonitor::Clock clock)
    : QWidget(owner, Qt::Window), messages_(messages) {
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Monitor de tramas"));
    opened_.start();
    // With no clock given, line times are the milliseconds since the window opened.
    if (!clock) clock = [this] { return opened_.elapsed(); };
    monitor_ = new FrameMonitor(std::move(clock), this);
    monitor_->watch(link);
    // The model is created after the monitor because its constructor connects to the monitor's
    // signals.
    model_ = new FrameLineModel(*monitor_, this);

    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("lstTramas"));
    view_->setAccessibleName(QStringLiteral("Tramas"));
    view_->setModel(model_);
    // Every line is as high as the next: the view lays out thousands of them at no cost.
    view_->setUniformItemSizes(true);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    pause_ = new QPushButton(QStringLiteral("&Pausa"), this);
    pause_->setObjectName(QStringLiteral("cmdPausa"));
    pause_->setToolTip(QStringLiteral("Dejar de registrar el tráfico"));
    auto* clear = new QPushButton(QStringLiteral("&Borrar"), this);
    clear->setObjectName(QStringLiteral("cmdBorrar"));
    clear->setToolTip(QStringLiteral("Borrar las líneas registradas"));
    auto* save = new QPushButton(QStringLiteral("&Guardar..."), this);
    save->setObjectName(QStringLiteral("cmdGuardar"));
    save->setToolTip(QStringLiteral("Guardar las líneas en un archivo de texto"));
    // The node's passwords are "**" unless the user asks to see them, on the screen and in
    // what "Guardar" writes.
    secrets_ = new QCheckBox(QStringLiteral("Mostrar &contraseñas"), this);
    secrets_->setObjectName(QStringLiteral("chkContrasenas"));
    secrets_->setToolTip(
        QStringLiteral("Mostrar los bytes de las contraseñas del nodo en lugar de **"));
    auto* close = new QPushButton(QStringLiteral("Ce&rrar"), this);
    close->setObjectName(QStringLiteral("cmdCerrar"));
    for (QPushButton* b : {pause_, clear, save, close}) b->setAutoDefault(false);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lbTramas"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(pause_);
    bar->addWidget(clear);
    bar->addWidget(save);
    bar->addWidget(secrets_);
    bar->addStretch(1);
    bar->addWidget(count_);
    bar->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(view_, 1);
    v->addLayout(bar);

    connect(pause_, &QPushButton::clicked, this, &FrameMonitorWindow::togglePause);
    // Clear goes straight to the monitor. The model hears about it through aboutToClear/cleared,
    // and rowsRemoved updates the count.
    connect(clear, &QPushButton::clicked, monitor_, &FrameMonitor::clear);
    connect(save, &QPushButton::clicked, this, &FrameMonitorWindow::chooseFileAndSave);
    connect(secrets_, &QCheckBox::toggled, this, [this](bool show) {
        // The flag is set before the rows are redrawn, because data() reads showSecrets() each
        // time a row is painted.
        monitor_->setShowSecrets(show);
        model_->linesShownAnew();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Scrolled to the bottom, the view stays there as lines come; scrolled up, it stays put.
    QScrollBar* scroll = view_->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this,
            [this, scroll](int value) { follow_ = value >= scroll->maximum(); });
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int max) {
        // A new row raises the maximum, for example to 120, and a view that was following jumps to
        // it. That setValue sets follow_ to true again through valueChanged.
        if (follow_) scroll->setValue(max);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FrameMonitorWindow::showCount);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &FrameMonitorWindow::showCount);
    // Sets the label for the starting row count, before any row is added or removed.
    showCount();

    const QFontMetrics fm(view_->font());
    // About 140 fixed-width characters wide and 30 lines high.
    resize(fm.horizontalAdvance(QString(140, QLatin1Char('0'))), fm.lineSpacing() * 30);
}

void FrameMonitorWindow::togglePause() {
    // The new state comes from the monitor, not from the button text, so the two cannot get out of
    // step.
    const bool paused = !monitor_->paused();
    monitor_->setPaused(paused);
    pause_->setText(paused ? QStringLiteral("&Seguir") : QStringLiteral("&Pausa"));
    pause_->setToolTip(paused ? QStringLiteral("Volver a registrar el tráfico")
                              : QStringLiteral("Dejar de registrar el tráfico"));
    // The count is shown again so the "(en pausa)" note appears or goes away.
    showCount();
}

void FrameMonitorWindow::showCount() {
    const int n = model_->rowCount();
    // Only exactly one takes the singular, so zero reads "0 tramas".
    QString text = n == 1 ? QStringLiteral("1 trama") : QStringLiteral("%1 tramas").arg(n);
    if (monitor_->paused()) text += QStringLiteral(" (en pausa)");
    count_->setText(text);
}

void FrameMonitorWindow::chooseFileAndSave() {
    QFileDialog dialog(this, QStringLiteral("Guardar tramas"), QDir::homePath(),
                       QStringLiteral("Texto (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added before the dialog asks about replacing a file (see saveProgram).
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("tramas.txt"));
    // If the dialog is cancelled or no file is chosen, nothing is written.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // saveTo reports its own failure to the user, so its return value is not needed here.
    saveTo(dialog.selectedFiles().first());
}

bool FrameMonitorWindow::saveTo(const QString& path) {
    // A file that cannot be written whole is left as it was; only another file of lines (or
    // an empty one) is replaced.
    const files::Error e =
        files::writeFile(path, monitor_->text().toUtf8(), monitor::linesFileKind());
    if (e.failed())
        messages_.warning(QStringLiteral("Monitor de tramas"),
                          QStringLiteral("No se pudo guardar el archivo \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(e.path), e.reason()));
    return !e.failed();
}

}  // namespace brisa::ui
