// Edit -> refresh -> repaint through the real windows, offscreen.
//
// The measured turn is what the engineer waits for: the edit reaches the device, the global
// refresh runs, and the window paints what the refresh asked it to repaint. The benchmark paints
// nothing itself; it lets the event loop deliver the program's own update requests and counts
// the paints of the grid, the source preview and the package drawing, so a view the program
// forgets to repaint shows as zero paints instead of being painted by the benchmark.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Under callgrind (--collect-atstart=no) only the measured turns are counted: instruction counts
// per turn do not depend on what else the machine runs, as CPU times on a shared machine do.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRENLO_COUNT_START() CALLGRIND_START_INSTRUMENTATION; CALLGRIND_TOGGLE_COLLECT
#define BRENLO_COUNT_STOP() CALLGRIND_TOGGLE_COLLECT; CALLGRIND_STOP_INSTRUMENTATION
#else
#define BRENLO_COUNT_START()
#define BRENLO_COUNT_STOP()
#endif

#include "app/ui/DocumentArea.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PackageView.h"
#include "app/ui/PropertyGridView.h"
#include "app/ui/SourceView.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "platform/Text.h"
#include "tests/support/LibraryFixture.h"

namespace {

int CountItems(const CGridProperty* p) {
  int n = 1;
  for (int i = 0; i < p->GetSubItemsCount(); ++i) n += CountItems(p->GetSubItem(i));
  return n;
}

int GridItems(int device) {
  CPropertyGrid grid;
  currentDevice = device;
  deviceTable[static_cast<size_t>(device)]->LoadDeviceIntoGrid(&grid);
  int items = 0;
  for (int g = 0; g < grid.GetPropertyCount(); ++g) items += CountItems(grid.GetProperty(g));
  return items;
}

// The enabled items outside "I/O ports" that offer at least two options, in grid order.
std::vector<std::vector<std::string>> FindToggles(const CPropertyGrid& grid) {
  std::vector<std::vector<std::string>> found;
  for (int g = 0; g < grid.GetPropertyCount(); ++g) {
    const CGridProperty* group = grid.GetProperty(g);
    if (group->GetName() == "I/O ports") continue;
    for (int i = 0; i < group->GetSubItemsCount(); ++i) {
      const CGridProperty* item = group->GetSubItem(i);
      if (!item->IsGroup() && item->IsEnabled() && item->GetOptionCount() >= 2)
        found.push_back({group->GetName(), item->GetName()});
    }
  }
  return found;
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// `part` names the device; empty: the device of the sample library with the largest grid.
void BM_GridEditRefreshRepaint(benchmark::State& state, const char* part) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  int chosen = -1, items = 0;
  for (int i = 0; i < DeviceCount(); ++i) {
    if (*part) {
      if (chosen < 0 && EqualsNoCase(deviceTable[static_cast<size_t>(i)]->deviceName, part))
        chosen = i, items = GridItems(i);
      continue;
    }
    int n = GridItems(i);
    if (n > items) items = n, chosen = i;
  }
  if (chosen < 0) {
    state.SkipWithError("device not in the sample library");
    return;
  }
  currentDevice = chosen;
  projectFilePath = lib.Path("bench.QGX");
  workDataFilePath = lib.Path("bench.QGW");

  auto window = std::make_unique<MainWindow>();
  window->resize(1400, 1000);
  window->show();
  window->FinishStartUp();
  // As the window opens: the device header on the left, the package drawing on the right. The
  // preview of "main.c" opens next to the header, so preview and drawing are both on screen.
  DocumentArea* docs = window->Documents();
  if (!docs->Documents().empty()) docs->Activate(docs->Documents().front());
  window->OpenGeneratedFileView("main.c");
  QApplication::processEvents();
  PackageView* package = window->FindPackageView();
  GeneratedSourceView* main = window->FindGeneratedFileView("main.c");
  if (!package || !main) {
    state.SkipWithError("a view did not open");
    return;
  }
  QTreeWidget* tree = window->Grid()->Tree();
  PaintCounter gridPaints, previewPaints, drawingPaints;
  tree->viewport()->installEventFilter(&gridPaints);
  main->viewport()->installEventFilter(&previewPaints);
  package->widget()->installEventFilter(&drawingPaints);
  // Each turn flips an item between its first two options and waits for grid, preview and
  // drawing to repaint.
  auto turn = [&](const std::vector<std::string>& at) {
    CGridProperty* item = window->GridModel()->FindPath({at[0], at[1]});
    // Every turn changes the value: the first two options in turn.
    size_t next = item->GetValue() == item->GetOptions()[0] ? 1 : 0;
    window->Grid()->QueueEdit(item, QString::fromStdString(item->GetOptions()[next]));
    // The edit reaches the device on a later turn of the loop; the refresh asks the views to
    // repaint; the window paints them. The loop turns until all three have painted (a bounded
    // number of times: a view the program does not repaint ends the run with an error).
    int grid = gridPaints.paints, preview = previewPaints.paints, drawing = drawingPaints.paints;
    for (int round = 0; round < 20 && (gridPaints.paints == grid || previewPaints.paints == preview ||
                                       drawingPaints.paints == drawing);
         ++round)
      QApplication::processEvents();
  };
  // The measured item is the first whose both options change "main.c": an item that changes
  // no code leaves the preview as it is, rightly unpainted.
  std::vector<std::string> path;
  for (const std::vector<std::string>& candidate : FindToggles(*window->GridModel())) {
    tree->scrollToItem(window->Grid()->RowOf(window->GridModel()->FindPath({candidate[0], candidate[1]})));
    QApplication::processEvents();
    int preview = previewPaints.paints;
    turn(candidate);
    turn(candidate);
    if (previewPaints.paints >= preview + 2) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    state.SkipWithError("no option item whose edit changes the code");
    return;
  }
  tree->scrollToItem(window->Grid()->RowOf(window->GridModel()->FindPath({path[0], path[1]})));
  QApplication::processEvents();
  if (!tree->viewport()->isVisible() || !main->viewport()->isVisible() || !package->widget()->isVisible()) {
    state.SkipWithError("grid, preview or drawing not on screen");
    return;
  }
  gridPaints.paints = previewPaints.paints = drawingPaints.paints = 0;

  int rebuildsBefore = window->Grid()->RebuildCount();
  BRENLO_COUNT_START();
  for (auto _ : state) turn(path);
  BRENLO_COUNT_STOP();
  int64_t n = state.iterations();
  if (n > 0 && (gridPaints.paints < n || previewPaints.paints < n || drawingPaints.paints < n))
    state.SkipWithError(("a view was not repainted after every edit: " + std::to_string(n) + " edits, paints " +
                         std::to_string(gridPaints.paints) + "/" + std::to_string(previewPaints.paints) + "/" +
                         std::to_string(drawingPaints.paints))
                            .c_str());
  state.SetLabel(deviceTable[static_cast<size_t>(chosen)]->deviceName + ", " + std::to_string(items) +
                 " grid items, \"" + path[1] + "\", grid rebuilds " + std::to_string(window->Grid()->RebuildCount() - rebuildsBefore) +
                 ", paints grid/preview/drawing " + std::to_string(gridPaints.paints) + "/" +
                 std::to_string(previewPaints.paints) + "/" + std::to_string(drawingPaints.paints));
  tree->viewport()->removeEventFilter(&gridPaints);
  main->viewport()->removeEventFilter(&previewPaints);
  package->widget()->removeEventFilter(&drawingPaints);
  window.reset();
  QApplication::processEvents();
}

// The parts to measure: "--part=Nistra01,Folvin05" on the command line or BRENLO_UI_BENCH_PART
// in the environment, "all" for every part of the sample library; without either, the part
// with the largest grid and Tavel10.
std::vector<std::string> PartsToMeasure(int& argc, char** argv) {
  std::string list = qEnvironmentVariable("BRENLO_UI_BENCH_PART").toStdString();
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.substr(0, 7) == "--part=") list = std::string(a.substr(7));
    else argv[kept++] = argv[i];
  }
  argc = kept;
  if (list.empty()) return {"", "Tavel10"};
  std::vector<std::string> parts;
  for (size_t start = 0; start <= list.size();) {
    size_t comma = std::min(list.find(',', start), list.size());
    std::string name = list.substr(start, comma - start);
    if (EqualsNoCase(name, "all")) {
      LibraryFixture lib;
      lib.CopySampleLibrary();
      lib.Scan();
      for (int d = 0; d < DeviceCount(); ++d) {
        const std::string& n = deviceTable[static_cast<size_t>(d)]->deviceName;
        if (!n.empty() && std::find(parts.begin(), parts.end(), n) == parts.end()) parts.push_back(n);
      }
    } else if (!name.empty()) {
      parts.push_back(name);
    }
    start = comma + 1;
  }
  return parts;
}
}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // BRENLO_UI_BENCH_TURNS=n runs exactly n edits (for counting instructions under callgrind,
  // where one turn takes seconds); otherwise as many as fit in a second.
  int turns = qEnvironmentVariableIntValue("BRENLO_UI_BENCH_TURNS");
  static const std::vector<std::string> parts = PartsToMeasure(argc, argv);
  for (const std::string& part : parts) {
    std::string name = "BM_GridEditRefreshRepaint/" + (part.empty() ? std::string("largest") : part);
    auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_GridEditRefreshRepaint, part.c_str())
                  ->Unit(benchmark::kMillisecond);
    if (turns > 0) b->Iterations(turns);
    else b->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
