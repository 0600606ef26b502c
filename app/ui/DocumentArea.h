// The tabbed document area: one or more tab groups side by side. A document is any widget;
// the area owns it once added.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QSplitter;
class QTabWidget;

class DocumentArea : public QWidget {
  Q_OBJECT
 public:
  explicit DocumentArea(QWidget* parent = nullptr);

  // Adds to the active group and makes it the active document.
  void AddDocument(QWidget* doc, const QString& title);
  // Every document, group by group, tab by tab.
  std::vector<QWidget*> Documents() const;
  QWidget* ActiveDocument() const;
  // Brings the document to the top of its group and makes it active.
  void Activate(QWidget* doc);
  void CloseDocument(QWidget* doc);
  void CloseAll();
  // Moves the active document into a new group on the right. Nothing when the active group
  // holds only that document (a group is never left empty).
  bool NewVerticalGroup();
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  // The group index of a document, -1 when it is not here.
  int GroupOf(QWidget* doc) const;
  // Widens the document's group by up to `pixels`, taken from the other groups from the right,
  // none of which becomes narrower than `othersLeast` (nor than its own least width).
  void WidenGroupOf(QWidget* doc, int pixels, int othersLeast);
  // What the other groups could give the document's group so.
  int RoomBeside(QWidget* doc, int othersLeast) const;
  // The widths of the groups beside the document's, together.
  int OthersWidth(QWidget* doc) const;
  // Lets a document alone in its group take the group's whole height, its tab left out until
  // another document joins the group; false when it shares its group or does so already.
  bool TakeWholeGroup(QWidget* doc);
  // The height the document's tab would take back from it (0 when it shows), and giving it back.
  int HiddenTabHeight(QWidget* doc) const;
  void GiveTabBack(QWidget* doc);

 signals:
  void activeDocumentChanged(QWidget* doc);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTabWidget* NewGroup();
  void DropEmptyGroups();
  void DropGroup(size_t k);
  void SetActiveGroup(QTabWidget* g);

  QSplitter* splitter_;
  std::vector<QTabWidget*> groups_;
  QTabWidget* active_ = nullptr;
};
