// Edit -> refresh -> repaint through the real windows, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <memory>

#include "app/ui/DocumentArea.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PackageView.h"
#include "app/ui/PropertyGridView.h"
#include "app/ui/SourceView.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "tests/support/LibraryFixture.h"

namespace {

int CountItems(const CGridProperty* p) {
  int n = 1;
  for (int i = 0; i < p->GetSubItemsCount(); ++i) n += CountItems(p->GetSubItem(i));
  return n;
}

// The first enabled item outside "I/O ports" that offers at least two options.
std::vector<std::string> FindToggle(const CPropertyGrid& grid) {
  for (int g = 0; g < grid.GetPropertyCount(); ++g) {
    const CGridProperty* group = grid.GetProperty(g);
    if (group->GetName() == "I/O ports") continue;
    for (int i = 0; i < group->GetSubItemsCount(); ++i) {
      const CGridProperty* item = group->GetSubItem(i);
      if (!item->IsGroup() && item->IsEnabled() && item->GetOptionCount() >= 2)
        return {group->GetName(), item->GetName()};
    }
  }
  return {};
}

void BM_GridEditRefreshRepaint(benchmark::State& state) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  // The largest device: the one whose grid has the most items.
  int best = -1, bestItems = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    CPropertyGrid grid;
    currentDevice = i;
    deviceTable[static_cast<size_t>(i)]->LoadDeviceIntoGrid(&grid);
    int items = 0;
    for (int g = 0; g < grid.GetPropertyCount(); ++g) items += CountItems(grid.GetProperty(g));
    if (items > bestItems) bestItems = items, best = i;
  }
  currentDevice = best;
  projectFilePath = lib.Path("bench.QGX");
  workDataFilePath = lib.Path("bench.QGW");

  auto window = std::make_unique<MainWindow>();
  window->resize(1400, 1000);
  window->show();
  window->FinishStartUp();
  window->OpenGeneratedFileView("func_def.h");
  window->OpenGeneratedFileView("main.c");
  QApplication::processEvents();
  std::vector<std::string> path = FindToggle(*window->GridModel());
  if (path.empty()) {
    state.SkipWithError("no option item to edit");
    return;
  }
  PackageView* package = window->FindPackageView();
  GeneratedSourceView* main = window->FindGeneratedFileView("main.c");
  int rebuildsBefore = window->Grid()->RebuildCount();
  int k = 0;
  for (auto _ : state) {
    CGridProperty* item = window->GridModel()->FindPath({path[0], path[1]});
    window->Grid()->QueueEdit(item, QString::fromStdString(item->GetOptions()[static_cast<size_t>(k++ % 2)]));
    QApplication::processEvents();  // the edit reaches the device; refresh; rows and previews follow
    window->Grid()->Tree()->viewport()->repaint();
    main->viewport()->repaint();
    package->widget()->repaint();
  }
  state.SetLabel(deviceTable[static_cast<size_t>(best)]->deviceName + ", " + std::to_string(bestItems) +
                 " grid items, grid rebuilds " + std::to_string(window->Grid()->RebuildCount() - rebuildsBefore));
  window.reset();
  QApplication::processEvents();
}
BENCHMARK(BM_GridEditRefreshRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
