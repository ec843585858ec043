// The model list drawn (offscreen) over a full table of 100 models: open, fill, render
// and cancel, as a person opens it and presses Escape.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "CellHost.h"
#include "ConfigDialog.h"
#include "ConfigTemplates.h"
#include "FullModelTable.h"
#include "DBShare.h"
#include "ModelTable.h"
#include "mfc_view.h"
#include "win32_control.h"

namespace {

// Once the model list waits for input: render it, then Escape.
void escapeWhenDrawn() {
    QTimer::singleShot(0, [] {
        QWidget* active = QApplication::activeModalWidget();
        if (active == nullptr || active->objectName() != QString::number(IDD_MODEL_LIST) ||
            !active->property("waiting").toBool()) {
            escapeWhenDrawn();
            return;
        }
        benchmark::DoNotOptimize(active->grab());
        QTest::keyClick(active, Qt::Key_Escape);
    });
}

void BM_DrawnModelListOpenAndCancel(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    cellhost::CellHost host;
    host.createERShare();
    win32ctl::registerModule(DATABASE_MODULE, {});
    win32ctl::createBlock("DBShare", sizeof(DBShare));
    fill_full_model_table();
    if (!mfcview::start()) {
        state.SkipWithError("the dialogs cannot be drawn here");
        return;
    }
    for (auto _ : state) {
        escapeWhenDrawn();
        benchmark::DoNotOptimize(run_config_dialog());
    }
}
BENCHMARK(BM_DrawnModelListOpenAndCancel)->Unit(benchmark::kMillisecond);

}  // namespace
