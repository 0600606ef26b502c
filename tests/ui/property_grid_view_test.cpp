#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <tuple>

#include "app/ui/PropertyGridView.h"
#include "tests/ui/UiFixture.h"

namespace {

// A small model: a group with an option item (typing off), a text item and a spin item, and
// a second group with a hidden and a disabled item.
struct GridFixture {
  CPropertyGrid model;
  CGridProperty* timer;
  CGridProperty* mode;
  CGridProperty* name;
  CGridProperty* count;
  CGridProperty* other;
  CGridProperty* hidden;
  CGridProperty* disabled;
  PropertyGridView view;

  GridFixture() {
    timer = model.AddProperty(CGridProperty::MakeGroup("Timer 0"));
    mode = timer->AddSubItem(CGridProperty::MakeItem("Mode", "Off", "One of: Off, Timer, Counter"));
    for (const char* o : {"Off", "Timer", "Counter"}) mode->AddOption(o);
    mode->AllowEdit(false);
    name = timer->AddSubItem(CGridProperty::MakeItem("Label", "T0", "Free text"));
    count = timer->AddSubItem(CGridProperty::MakeItem("Count", "10", "1 to 255"));
    count->EnableSpinControl(true, 1, 255);
    other = model.AddProperty(CGridProperty::MakeGroup("Another"));
    hidden = other->AddSubItem(CGridProperty::MakeItem("Zeta", "1", "hidden"));
    hidden->Show(false);
    disabled = other->AddSubItem(CGridProperty::MakeItem("Alpha", "2", "disabled"));
    disabled->Enable(false);
    view.resize(400, 600);
    view.SetModel(&model);
    view.show();
  }

  QWidget* OpenEditor(CGridProperty* item) {
    QTreeWidgetItem* row = view.RowOf(item);
    view.Tree()->setCurrentItem(row, 1);
    view.Tree()->editItem(row, 1);
    return view.Tree()->indexWidget(view.Tree()->currentIndex());
  }

  // A list row in a group of its own, as the devices make them: its options only, or free typing.
  CGridProperty* AddList(const char* group, const char* name, const char* value, std::vector<std::string> options,
                         bool freeTyping = false) {
    CGridProperty* g = model.FindProperty(group);
    if (!g) g = model.AddProperty(CGridProperty::MakeGroup(group));
    CGridProperty* item = g->AddSubItem(CGridProperty::MakeItem(name, value, "One of the options"));
    item->SetOptions(std::move(options));
    item->AllowEdit(freeTyping);
    view.Sync();
    return item;
  }

  // Commits and closes the open editor the way the view does on Enter.
  void CloseEditor(QWidget* editor) {
    auto* delegate = view.Tree()->itemDelegate();
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
  }
};

TEST(PropertyGridView, RendersGroupsItemsAndStates) {
  GridFixture f;
  ASSERT_EQ(f.view.Tree()->topLevelItemCount(), 2);
  QTreeWidgetItem* timer = f.view.Tree()->topLevelItem(0);
  EXPECT_EQ(timer->text(0), "Timer 0");
  ASSERT_EQ(timer->childCount(), 3);
  EXPECT_EQ(timer->child(0)->text(0), "Mode");
  EXPECT_EQ(timer->child(0)->text(1), "Off");
  EXPECT_TRUE(f.view.RowOf(f.hidden)->isHidden());
  EXPECT_TRUE(f.view.RowOf(f.disabled)->isDisabled());
  EXPECT_FALSE(f.view.RowOf(f.name)->font(1).bold());
}

TEST(PropertyGridView, EditorsFollowWhatTheItemOffers) {
  GridFixture f;
  struct Case {
    CGridProperty* item;
    const char* kind;
  } cases[] = {{f.mode, "combo"}, {f.name, "line"}, {f.count, "spin"}};
  for (const Case& c : cases) {
    QWidget* editor = f.OpenEditor(c.item);
    ASSERT_NE(editor, nullptr) << c.kind;
    if (std::string(c.kind) == "combo") {
      auto* combo = qobject_cast<QComboBox*>(editor);
      ASSERT_NE(combo, nullptr);
      // Its field takes typed text, matched with the options when it is committed, and
      // completes nothing by itself.
      EXPECT_TRUE(combo->isEditable());
      EXPECT_EQ(combo->completer(), nullptr);
      EXPECT_EQ(combo->count(), 3);
      EXPECT_EQ(combo->currentText(), "Off");
    } else if (std::string(c.kind) == "spin") {
      auto* spin = qobject_cast<QSpinBox*>(editor);
      ASSERT_NE(spin, nullptr);
      EXPECT_EQ(spin->minimum(), 1);
      EXPECT_EQ(spin->maximum(), 255);
      EXPECT_EQ(spin->value(), 10);
    } else {
      auto* line = qobject_cast<QLineEdit*>(editor);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->text(), "T0");
    }
    emit f.view.Tree()->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    QApplication::processEvents();
  }
}

TEST(PropertyGridView, EditableOptionListTakesTypedText) {
  GridFixture f;
  f.mode->AllowEdit(true);
  f.view.Sync();
  auto* combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isEditable());
  combo->setEditText("Gated");
  f.CloseEditor(combo);
  QApplication::processEvents();
  EXPECT_EQ(f.mode->GetValue(), "Gated");
}

TEST(PropertyGridView, EditReachesTheCoreOnlyAfterTheEditorClosed) {
  GridFixture f;
  QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
  auto* line = qobject_cast<QLineEdit*>(f.OpenEditor(f.name));
  ASSERT_NE(line, nullptr);
  line->setText("Tick");
  f.CloseEditor(line);
  // Still inside the editor's own turn: the core has seen nothing.
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(f.name->GetValue(), "T0");
  QApplication::processEvents();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<CGridProperty*>(), f.name);
  EXPECT_EQ(f.name->GetValue(), "Tick");
  EXPECT_TRUE(f.view.RowOf(f.name)->font(1).bold());
}

TEST(PropertyGridView, UnchangedTextIsNoEdit) {
  GridFixture f;
  QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
  f.view.QueueEdit(f.name, "T0");
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
}

TEST(PropertyGridView, ChoosingAnOptionCommitsAtOnce) {
  GridFixture f;
  QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
  auto* combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  QApplication::processEvents();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(f.mode->GetValue(), "Counter");
}

TEST(PropertyGridView, EditDroppedWhenTheModelWasRebuiltMeanwhile) {
  GridFixture f;
  QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
  f.view.QueueEdit(f.name, "Late");
  f.timer->AddSubItem(CGridProperty::MakeItem("New", "", ""));
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
}

TEST(PropertyGridView, ValueChangesUpdateRowsInPlace) {
  GridFixture f;
  int rebuilds = f.view.RebuildCount();
  QTreeWidgetItem* row = f.view.RowOf(f.count);
  f.count->SetValue("42");
  f.hidden->Show(true);
  f.disabled->Enable(true);
  f.view.Sync();
  EXPECT_EQ(f.view.RebuildCount(), rebuilds);
  EXPECT_EQ(f.view.RowOf(f.count), row);
  EXPECT_EQ(row->text(1), "42");
  EXPECT_TRUE(row->font(1).bold());
  EXPECT_FALSE(f.view.RowOf(f.hidden)->isHidden());
  EXPECT_FALSE(f.view.RowOf(f.disabled)->isDisabled());
  // Back to the value it was made with: no longer shown as changed.
  f.count->SetValue("10");
  f.view.Sync();
  EXPECT_FALSE(row->font(1).bold());
}

// A refresh touches only the rows whose text, state or visibility changed: the others are not
// written to (no model signal, no repaint or layout of them), and the engineer's current row
// and open groups stay.
TEST(PropertyGridView, RefreshTouchesOnlyTheRowsThatChanged) {
  GridFixture f;
  QTreeWidget* tree = f.view.Tree();
  tree->setCurrentItem(f.view.RowOf(f.name));
  f.view.RowOf(f.other)->setExpanded(true);
  QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy layouts(tree->model(), &QAbstractItemModel::layoutChanged);
  // Changed and changed back before the refresh: nothing to show.
  f.count->SetValue("42");
  f.count->SetValue("10");
  f.hidden->Show(true);
  f.hidden->Show(false);
  f.view.Sync();
  EXPECT_EQ(changed.count(), 0);

  f.count->SetValue("42");
  f.view.Sync();
  ASSERT_GT(changed.count(), 0);
  for (const QList<QVariant>& args : changed) {
    QModelIndex from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
    EXPECT_EQ(tree->itemFromIndex(from), f.view.RowOf(f.count));
    EXPECT_EQ(tree->itemFromIndex(to), f.view.RowOf(f.count));
  }
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_EQ(tree->currentItem(), f.view.RowOf(f.name));
  EXPECT_TRUE(f.view.RowOf(f.other)->isExpanded());

  // A row the refresh shows appears on screen in its place; a new help text reaches the tip
  // and the description of the current row.
  f.hidden->Show(true);
  f.name->SetDescription("Changed help");
  f.view.Sync();
  QApplication::processEvents();
  QRect shown = tree->visualItemRect(f.view.RowOf(f.hidden));
  EXPECT_TRUE(shown.isValid());
  EXPECT_TRUE(tree->viewport()->rect().intersects(shown));
  EXPECT_LT(shown.top(), tree->visualItemRect(f.view.RowOf(f.disabled)).top());
  EXPECT_EQ(f.view.RowOf(f.name)->toolTip(0), "Changed help");
  EXPECT_EQ(f.view.DescriptionText(), "Changed help");
  // Hidden again, it leaves the screen.
  f.hidden->Show(false);
  f.view.Sync();
  QApplication::processEvents();
  EXPECT_FALSE(tree->visualItemRect(f.view.RowOf(f.hidden)).isValid());
}

// A refresh that shows or hides rows paints the grid once, with every row in its new place:
// not first the changed cells over rows still in their old places, then all again.
TEST(PropertyGridView, ShownRowPaintsTheGridOnce) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  GridFixture f;
  QTreeWidget* tree = f.view.Tree();
  f.other->Expand(true);
  f.view.Sync();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  PaintCounter counter;
  tree->viewport()->installEventFilter(&counter);
  for (bool show : {true, false, true}) {
    counter.paints = 0;
    f.hidden->Show(show);
    f.count->SetValue(show ? "42" : "10");
    f.view.Sync();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1) << (show ? "shown" : "hidden");
    QWidget* port = tree->viewport();
    QImage window = f.view.screen()->grabWindow(f.view.winId()).toImage();
    QImage onScreen = window.copy(QRect(port->mapTo(&f.view, QPoint()), port->size()));
    EXPECT_TRUE(onScreen.convertToFormat(QImage::Format_RGB32) ==
                port->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << (show ? "shown" : "hidden");
  }
  tree->viewport()->removeEventFilter(&counter);
}

TEST(PropertyGridView, StructureChangesRebuild) {
  GridFixture f;
  int rebuilds = f.view.RebuildCount();
  f.view.Sync();
  EXPECT_EQ(f.view.RebuildCount(), rebuilds);  // nothing changed: nothing done
  f.timer->AddSubItem(CGridProperty::MakeItem("Extra", "x", ""));
  f.view.Sync();
  EXPECT_EQ(f.view.RebuildCount(), rebuilds + 1);
  EXPECT_EQ(f.view.Tree()->topLevelItem(0)->childCount(), 4);
}

// A refresh that replaces option lists, typing or spin ranges keeps the rows (rebuilding them
// all costs an edit tens of milliseconds on the larger devices); the next editor offers the new ones.
TEST(PropertyGridView, WhatOnlyTheEditorShowsChangesNoRow) {
  GridFixture f;
  int rebuilds = f.view.RebuildCount();
  QTreeWidgetItem* modeRow = f.view.RowOf(f.mode);
  f.mode->SetOptions({"Off", "On"});
  f.mode->AllowEdit(true);
  f.count->EnableSpinControl(true, 5, 50);
  f.view.Sync();
  EXPECT_EQ(f.view.RebuildCount(), rebuilds);
  EXPECT_EQ(f.view.RowOf(f.mode), modeRow);
  auto* combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_TRUE(combo->isEditable());
  emit f.view.Tree()->itemDelegate()->closeEditor(combo, QAbstractItemDelegate::RevertModelCache);
  QApplication::processEvents();
  auto* spin = qobject_cast<QSpinBox*>(f.OpenEditor(f.count));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 5);
  EXPECT_EQ(spin->maximum(), 50);
  emit f.view.Tree()->itemDelegate()->closeEditor(spin, QAbstractItemDelegate::RevertModelCache);
  QApplication::processEvents();
}

// A count item's spin box takes any text typed or pasted and hands it on as it stands, when
// Enter commits it or the focus leaves: the edit path sets a number outside the range to its
// bound and says so, which the spin box's own checks did without a word (or refused the keys).
// The arrows still step within the range, from the number typed.
TEST(PropertyGridView, CountEditorHandsOnWhatIsTypedOrPasted) {
  const struct {
    const char* text;
    bool paste;
    const char* handed;
  } cases[] = {{"300", false, "300"},  {"0", false, "0"},     {"-4", false, "-4"},   {"12", true, "12"},
               {"12\n", true, "12\n"}, {"abc", false, "abc"}, {"7.5", false, "7.5"}, {"11", false, "11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GridFixture f;
    QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
    auto* spin = qobject_cast<QSpinBox*>(f.OpenEditor(f.count));
    ASSERT_NE(spin, nullptr);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    TypeOrPasteOver(line, c.text, c.paste);
    EXPECT_EQ(line->text(), c.text);
    QTest::keyClick(spin, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(f.count->GetValue(), c.handed);
  }
  // The arrows: up from a typed 300 stops at the top, down from a typed 0 at the bottom.
  for (const auto& [typed, key, value] : {std::tuple{"300", Qt::Key_Up, "255"}, std::tuple{"0", Qt::Key_Down, "1"},
                                          std::tuple{"40", Qt::Key_Up, "41"}}) {
    SCOPED_TRACE(typed);
    GridFixture f;
    auto* spin = qobject_cast<QSpinBox*>(f.OpenEditor(f.count));
    ASSERT_NE(spin, nullptr);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClicks(line, typed);
    QTest::keyClick(spin, key);
    QTest::keyClick(spin, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(f.count->GetValue(), value);
  }
}

// A value emptied in its editor and taken with Enter reaches the edit path as the empty text it
// is, which tells why the item keeps its value; the editor never brings the old text back
// without a word.
TEST(PropertyGridView, EmptiedValueReachesTheEditAsAnEmptyText) {
  for (CGridProperty* GridFixture::*item : {&GridFixture::count, &GridFixture::name}) {
    GridFixture f;
    SCOPED_TRACE((f.*item)->GetName());
    QSignalSpy spy(&f.view, &PropertyGridView::propertyEdited);
    QWidget* editor = f.OpenEditor(f.*item);
    ASSERT_NE(editor, nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) line = editor->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(line->text(), "");
    QTest::keyClick(editor, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ((f.*item)->GetValue(), "");
  }
}

TEST(PropertyGridView, RebuildKeepsTheSelectedItem) {
  GridFixture f;
  f.view.Tree()->setCurrentItem(f.view.RowOf(f.count));
  f.timer->AddSubItem(CGridProperty::MakeItem("Extra", "x", ""));
  f.view.Sync();
  EXPECT_EQ(f.view.Tree()->currentItem(), f.view.RowOf(f.count));
}

// Loading another project empties the model and fills it anew while a value row is selected:
// the rows drawn before must not hand out the deleted items, and the new grid starts with no
// row selected and no description, even where an item of the same names is there again.
TEST(PropertyGridView, ModelEmptiedAndRefilledUnderASelectedRow) {
  for (bool alphabetic : {false, true}) {
    SCOPED_TRACE(alphabetic ? "alphabetic" : "grouped");
    GridFixture f;
    f.view.SetAlphabetic(alphabetic);
    QTreeWidgetItem* before = f.view.RowOf(f.count);
    ASSERT_NE(before, nullptr);
    f.view.Tree()->setCurrentItem(before, 1);
    f.model.RemoveAll();
    EXPECT_FALSE(f.view.RowsMatchModel());
    EXPECT_EQ(f.view.ItemOf(before), nullptr);  // the row's item is gone
    auto* timer = f.model.AddProperty(CGridProperty::MakeGroup("Timer 0"));
    timer->AddSubItem(CGridProperty::MakeItem("Mode", "Off", ""));
    CGridProperty* count = timer->AddSubItem(CGridProperty::MakeItem("Count", "20", ""));
    f.view.Sync();
    ASSERT_TRUE(f.view.RowsMatchModel());
    EXPECT_EQ(f.view.Tree()->currentItem(), nullptr);
    EXPECT_EQ(f.view.DescriptionText(), "");
    EXPECT_EQ(f.view.RowOf(count)->text(1), "20");
  }
}

TEST(PropertyGridView, F2AndEnterEditTheValueOfTheCurrentRow) {
  struct Case {
    Qt::Key key;
    bool valueRow;  // else a group row, which has nothing to edit
  } cases[] = {{Qt::Key_F2, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_F2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    GridFixture f;
    QTreeWidgetItem* row = f.view.RowOf(c.valueRow ? f.name : f.timer);
    f.view.Tree()->setCurrentItem(row, 0);  // the name column, as a click on the name leaves it
    QTest::keyClick(f.view.Tree(), c.key);
    QWidget* editor = f.view.Tree()->indexWidget(f.view.Tree()->currentIndex());
    if (c.valueRow) {
      EXPECT_EQ(f.view.Tree()->currentColumn(), 1);
      EXPECT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    } else {
      EXPECT_EQ(editor, nullptr);
    }
  }
}

// An item whose value is not among its options (an unset pin function shows blank) opens
// its list blank: closing it unchanged assigns nothing.
TEST(PropertyGridView, OptionEditorOpensOnTheShownValue) {
  GridFixture f;
  f.mode->SetValue("");
  f.view.Sync();
  auto* combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "");
  QSignalSpy edits(&f.view, &PropertyGridView::propertyEdited);
  f.CloseEditor(combo);
  QApplication::processEvents();
  EXPECT_EQ(edits.count(), 0);
  EXPECT_EQ(f.mode->GetValue(), "");
}

TEST(PropertyGridView, DescriptionShowsTheHelpText) {
  GridFixture f;
  f.view.Tree()->setCurrentItem(f.view.RowOf(f.mode));
  EXPECT_EQ(f.view.DescriptionText(), "One of: Off, Timer, Counter");
  f.mode->SetDescription("Changed help");
  f.view.Sync();
  EXPECT_EQ(f.view.DescriptionText(), "Changed help");
}

// The description speaks only of a row the engineer can see: a refresh that hides the current
// row, or its group, clears it, and a rebuild does not select a hidden row again.
TEST(PropertyGridView, DescriptionClearsWhenTheRowIsHidden) {
  for (bool hideGroup : {false, true}) {
    SCOPED_TRACE(hideGroup ? "group hidden" : "row hidden");
    GridFixture f;
    f.view.Tree()->setCurrentItem(f.view.RowOf(f.count));
    ASSERT_EQ(f.view.DescriptionText(), "1 to 255");
    (hideGroup ? f.timer : f.count)->Show(false);
    f.view.Sync();
    EXPECT_EQ(f.view.DescriptionText(), "");
    f.timer->AddSubItem(CGridProperty::MakeItem("Extra", "x", ""));
    f.view.Sync();
    EXPECT_EQ(f.view.DescriptionText(), "");
    (hideGroup ? f.timer : f.count)->Show(true);
    f.view.Sync();
    f.view.Tree()->setCurrentItem(f.view.RowOf(f.count));
    EXPECT_EQ(f.view.DescriptionText(), "1 to 255");
  }
}

// In an open option editor the keys move through the options and commit nothing until Enter;
// Escape goes back to the value as it was; Alt+Down opens the list, where a choice is final.
TEST(PropertyGridView, OptionEditorKeys) {
  struct Case {
    const char* name;
    std::vector<QKeyCombination> keys;
    bool stillOpen;
    const char* value;  // the item's value afterwards
  } cases[] = {
      {"Down", {Qt::Key_Down}, true, "Off"},
      {"Down Down Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, true, "Off"},
      {"Down Enter", {Qt::Key_Down, Qt::Key_Return}, false, "Timer"},
      {"Down Down Escape", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape}, false, "Off"},
      {"Down Down Enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, false, "Counter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridFixture f;
    QPointer<QComboBox> combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
    ASSERT_NE(combo, nullptr);
    QSignalSpy edits(&f.view, &PropertyGridView::propertyEdited);
    for (QKeyCombination k : c.keys) {
      ASSERT_FALSE(combo.isNull());
      QTest::keyClick(combo.data(), k.key(), k.keyboardModifiers());
    }
    // Enter commits on the next turn of the event loop, and the edit reaches the model a turn later.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(f.view.Tree()->indexWidget(f.view.Tree()->currentIndex()) != nullptr, c.stillOpen);
    EXPECT_EQ(f.mode->GetValue(), c.value);
    EXPECT_EQ(edits.count(), std::string(c.value) == "Off" ? 0 : 1);
    if (c.stillOpen) {
      EXPECT_EQ(combo->currentText(), "Timer");
    }
  }
  // Alt+Down opens the list; a choice made there commits at once.
  GridFixture f;
  QPointer<QComboBox> combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
  ASSERT_NE(combo, nullptr);
  QTest::keyClick(combo.data(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(combo->view()->isVisible());
  EXPECT_EQ(f.mode->GetValue(), "Off");
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f.mode->GetValue(), "Timer");
  EXPECT_EQ(f.view.Tree()->indexWidget(f.view.Tree()->currentIndex()), nullptr);
}

// Escape in an open list closes the list and the editor with it and keeps the value: the arrow
// keys afterwards move through the rows, not through the options.
TEST(PropertyGridView, EscapeInAnOpenListClosesTheEditorAndKeepsTheValue) {
  for (bool fromRow : {false, true}) {
    SCOPED_TRACE(fromRow ? "list opened on the selected row" : "list opened in the editor");
    GridFixture f;
    QTreeWidget* tree = f.view.Tree();
    QSignalSpy edits(&f.view, &PropertyGridView::propertyEdited);
    QPointer<QComboBox> combo;
    if (fromRow) {
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(f.mode), 0);
      QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
      combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
    } else {
      combo = qobject_cast<QComboBox*>(f.OpenEditor(f.mode));
      ASSERT_NE(combo, nullptr);
      QTest::keyClick(combo.data(), Qt::Key_Down, Qt::AltModifier);
    }
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    // Closed with the list, not later by a focus change that a window manager may never make.
    EXPECT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_TRUE(combo.isNull() || !combo->isVisible());
    EXPECT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
      QWidget* target = combo.isNull() || !combo->isVisible() ? static_cast<QWidget*>(tree) : combo.data();
      QTest::keyClick(target, key);
    }
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(f.mode->GetValue(), "Off");
    EXPECT_EQ(edits.count(), 0);
  }
}

// Alt+Down (or Alt+Up) on a selected option row opens its list at once, whichever column is
// current, as it does in the open editor; the selection stays on the row. On a row without a
// list the keys do what they did.
TEST(PropertyGridView, AltDownOnASelectedOptionRowOpensTheList) {
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    for (int column : {0, 1}) {
      SCOPED_TRACE(std::string(key == Qt::Key_Down ? "Alt+Down" : "Alt+Up") + " column " + std::to_string(column));
      GridFixture f;
      QTreeWidget* tree = f.view.Tree();
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(f.mode), column);
      ASSERT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
      QTest::keyClick(tree, key, Qt::AltModifier);
      EXPECT_EQ(tree->currentItem(), f.view.RowOf(f.mode));
      QPointer<QComboBox> combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
      ASSERT_NE(combo, nullptr);
      EXPECT_TRUE(combo->view()->isVisible());
      EXPECT_EQ(f.mode->GetValue(), "Off");
      // A choice there commits at once, as from the editor's own list.
      QTest::keyClick(combo->view(), Qt::Key_Down);
      QTest::keyClick(combo->view(), Qt::Key_Return);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      EXPECT_EQ(f.mode->GetValue(), "Timer");
    }
  }
  // A text row has no list: Alt+Down opens no editor.
  GridFixture f;
  QTreeWidget* tree = f.view.Tree();
  tree->setFocus();
  tree->setCurrentItem(f.view.RowOf(f.name), 1);
  QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(tree->indexWidget(f.view.Tree()->model()->index(1, 1, tree->model()->index(0, 0))), nullptr);
  EXPECT_EQ(f.name->GetValue(), "T0");
}

// A printable key on a selected value row opens its editor with that key typed, from either
// column, and the keys after it go on into the editor; Enter takes the text. On a list row the
// text stays as typed until Enter, which sets the one option it begins. The arrows still move
// between rows, and a group row has no value.
TEST(PropertyGridView, TypingOnASelectedValueRowStartsItsEditor) {
  const struct {
    CGridProperty* GridFixture::*item;
    const char* typed;
    const char* value;
  } cases[] = {{&GridFixture::name, "4800", "4800"}, {&GridFixture::count, "42", "42"}, {&GridFixture::mode, "c", "Counter"}};
  for (const auto& c : cases) {
    for (int column : {0, 1}) {
      SCOPED_TRACE(std::string(c.typed) + " column " + std::to_string(column));
      GridFixture f;
      QTreeWidget* tree = f.view.Tree();
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(f.*c.item), column);
      const QString typed = c.typed;
      QTest::keyClick(tree, typed.at(0).toLatin1());
      QWidget* editor = tree->indexWidget(tree->currentIndex());
      ASSERT_NE(editor, nullptr) << "no editor opened";
      EXPECT_EQ(tree->currentItem(), f.view.RowOf(f.*c.item));
      QWidget* keys = editor->focusProxy() ? editor->focusProxy() : editor;
      for (qsizetype i = 1; i < typed.size(); ++i) QTest::keyClick(keys, typed.at(i).toLatin1());
      if (auto* line = qobject_cast<QLineEdit*>(keys)) {
        EXPECT_EQ(line->text(), typed);
      }
      if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        EXPECT_EQ(combo->currentText(), typed);
      }
      QTest::keyClick(keys, Qt::Key_Return);
      for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
      EXPECT_EQ((f.*c.item)->GetValue(), c.value);
    }
  }
  GridFixture f;
  QTreeWidget* tree = f.view.Tree();
  tree->setFocus();
  tree->setCurrentItem(f.view.RowOf(f.mode), 1);
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(tree->currentItem(), f.view.RowOf(f.name));
  EXPECT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
  tree->setCurrentItem(f.view.RowOf(f.timer), 0);
  QTest::keyClick(tree, 'a');
  EXPECT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
  EXPECT_EQ(f.name->GetValue(), "T0");
}

// Text typed on a list row is matched with its options only when Enter takes it: it sets the
// option it names (as shown, in any letter case, by its number or by the start of it) where it
// names one alone, and otherwise the row keeps its value and the engineer is told why. The
// list's own key search never picks an option by the letters typed, with or without a pause
// between them. A list open to free typing takes the text as typed.
TEST(PropertyGridView, TextTypedOnAListRowSetsTheOptionItNamesOrIsTold) {
  const std::vector<std::string> freqs = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
  const std::vector<std::string> triggers = {"Timer", "Timer gated", "Counter"};
  const std::vector<std::string> functions = {"P00", "AN0", "T0O"};
  const std::string clock = "System clock Int. Freq. (MHz)";
  const struct Case {
    const char* kind;
    const char* value;  // before typing
    const char* typed;  // "\b": the Backspace key, which opens the editor emptied
    qsizetype pauseBefore;
    const char* set;
    std::string told;  // empty: nothing to tell
  } cases[] = {
      {"clock", "8.0M", "12.5", -1, "8.0M", clock + ": 12.5 is not one of the choices; 8.0M was kept."},
      {"clock", "8.0M", "12.5", 1, "8.0M", clock + ": 12.5 is not one of the choices; 8.0M was kept."},
      {"clock", "8.0M", "16", -1, "16.0M", ""},
      {"clock", "8.0M", "16", 1, "16.0M", ""},
      {"clock", "8.0M", "16.0M", -1, "16.0M", ""},
      {"clock", "8.0M", "16.0m", -1, "16.0M", ""},
      {"clock", "8.0M", "1", -1, "1.0M", ""},
      {"clock", "8.0M", "4.00", -1, "4.0M", ""},
      {"clock", "8.0M", "500", -1, "8.0M", clock + ": 500 is not one of the choices; 8.0M was kept."},
      {"clock", "8.0M", "500K", -1, "500K", ""},
      {"clock", "8.0M", "16 MHz", -1, "16.0M", ""},
      {"clock", "8.0M", "2.0 m", -1, "2.0M", ""},
      {"clock", "8.0M", " 2.0M ", -1, "2.0M", ""},
      {"clock", "8.0M", "0.5", -1, "500K", ""},
      {"clock", "8.0M", "M", -1, "8.0M", clock + ": M is not one of the choices; 8.0M was kept."},
      {"clock", "8.0M", "\b", -1, "8.0M", clock + " is empty; 8.0M was kept."},
      {"trigger", "Counter", "tim", -1, "Counter", "Timer 0 Trigger: tim could be Timer or Timer gated; Counter was kept."},
      {"trigger", "Counter", "timer", -1, "Timer", ""},
      {"trigger", "Counter", "TIMER G", -1, "Timer gated", ""},
      {"trigger", "Counter", "t", -1, "Counter", "Timer 0 Trigger: t could be Timer or Timer gated; Counter was kept."},
      {"trigger", "Counter", "c", -1, "Counter", ""},
      {"trigger", "Timer", "co", -1, "Counter", ""},
      {"function", "", "an", -1, "AN0", ""},
      {"function", "", "t0o", -1, "T0O", ""},
      {"function", "", "zz", -1, "", "I/O Function: zz is not one of the choices; the value stays empty."},
      {"free", "Off", "c", -1, "c", ""},
      {"free", "Off", "Gated", -1, "Gated", ""},
      {"free", "Off", "Tim", 1, "Tim", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " \"" + c.typed + "\"" + (c.pauseBefore >= 0 ? " with a pause" : ""));
    GridFixture f;
    const std::string kind = c.kind;
    CGridProperty* item = kind == "clock"     ? f.AddList("System clock", "Int. Freq. (MHz)", c.value, freqs)
                          : kind == "trigger" ? f.AddList("Timer 0", "Trigger", c.value, triggers)
                          : kind == "function" ? f.AddList("I/O", "Function", c.value, functions)
                                               : f.AddList("Timer 0", "Gate", c.value, {"Off", "Timer", "Counter"}, true);
    QSignalSpy edits(&f.view, &PropertyGridView::propertyEdited);
    QSignalSpy told(&f.view, &PropertyGridView::textRefused);
    QWidget* editor = nullptr;
    if (std::string(c.typed) == "\b") {
      f.view.Tree()->setFocus();
      f.view.Tree()->setCurrentItem(f.view.RowOf(item), 0);
      QTest::keyClick(f.view.Tree(), Qt::Key_Backspace);
      editor = f.view.Tree()->indexWidget(f.view.Tree()->currentIndex());
    } else {
      editor = TypeOnGridRow(f.view.Tree(), f.view.RowOf(item), c.typed, c.pauseBefore);
    }
    ASSERT_NE(editor, nullptr) << "no editor opened";
    QWidget* keys = editor->focusProxy() ? editor->focusProxy() : editor;
    QTest::keyClick(keys, Qt::Key_Return);
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    EXPECT_EQ(f.view.Tree()->indexWidget(f.view.Tree()->currentIndex()), nullptr) << "the editor stayed open";
    EXPECT_EQ(item->GetValue(), c.set);
    EXPECT_EQ(f.view.RowOf(item)->text(1).toStdString(), c.set);
    EXPECT_EQ(edits.count(), std::string(c.set) == c.value ? 0 : 1);
    ASSERT_EQ(told.count(), c.told.empty() ? 0 : 1);
    if (!c.told.empty()) {
      EXPECT_EQ(told.at(0).at(0).toString().toStdString(), c.told);
    }
  }
}

// Options that differ only in letter case, as a pin offers them ("TxD0" and "TXD0"): the one typed
// (and ended with Enter or Tab) or picked from the open list is the one set, in exactly its letters,
// by one commit; nothing commits again after the editor has closed (Qt would warn of an editor that
// does not belong to the view).
TEST(PropertyGridView, AnOptionDifferingOnlyInCaseIsTheOneSetByOneCommit) {
  static QStringList warned;
  warned.clear();
  // The offscreen platform's own notes (no raise(), no keyboard grab) say nothing of the view.
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains("editor") || text.contains("commitData")) warned << text;
  });
  const std::vector<std::string> functions = {"P00", "TxD0", "TXD0", "SDA0", "MoSi0"};
  struct Case {
    const char* how;
    const char* value;  // before
    const char* typed;  // empty: picked from the open list
    int picked;
    Qt::Key end;
    const char* set;
  } cases[] = {
      {"typed, Enter", "P00", "TXD0", -1, Qt::Key_Return, "TXD0"},
      {"typed, Tab", "P00", "TXD0", -1, Qt::Key_Tab, "TXD0"},
      {"typed, Enter", "TXD0", "TxD0", -1, Qt::Key_Return, "TxD0"},
      {"typed in another case, Enter", "P00", "sda0", -1, Qt::Key_Return, "SDA0"},
      {"picked", "P00", "", 2, Qt::Key_Return, "TXD0"},
      {"picked", "TXD0", "", 1, Qt::Key_Return, "TxD0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + (*c.typed ? c.typed : functions[static_cast<size_t>(c.picked)].c_str()));
    GridFixture f;
    // Focus moves only in an active window: leaving the field is where a second commit came from.
    f.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    CGridProperty* item = f.AddList("#1   : P00/TxD0/TXD0/SDA0/MoSi0", "Function", c.value, functions);
    QTreeWidget* tree = f.view.Tree();
    std::vector<std::string> delivered;
    QObject::connect(&f.view, &PropertyGridView::propertyEdited, &f.view,
                     [&](CGridProperty* edited, const QString&) { delivered.push_back(edited->GetValue()); });
    QPointer<QWidget> editor;
    if (*c.typed) {
      editor = TypeOnGridRow(tree, f.view.RowOf(item), c.typed);
      ASSERT_NE(editor, nullptr);
      QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor.data(), c.end);
    } else {
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(item), 0);
      QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
      auto* combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
      ASSERT_NE(combo, nullptr);
      editor = combo;
      ASSERT_TRUE(combo->view()->isVisible());
      const QModelIndex at = combo->model()->index(c.picked, 0);
      combo->view()->setCurrentIndex(at);
      QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, combo->view()->visualRect(at).center());
    }
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "the editor stayed open";
    EXPECT_EQ(item->GetValue(), c.set);
    EXPECT_EQ(delivered, std::vector<std::string>{c.set});
    EXPECT_TRUE(warned.isEmpty()) << warned.join("\n").toStdString();
    warned.clear();
  }
  qInstallMessageHandler(before);
}

// An option whose own text begins with a blank (" single", as a capture mode offers it) is set by
// a pick from the open list, by the keys (in the field, or in the list Alt+Down opens) and by its
// text typed with or without blanks or in another case, by one commit; the item keeps and shows
// the option's own text, and nothing is told. Typed as the value it already is, it is no edit.
TEST(PropertyGridView, AnOptionBeginningWithABlankIsSetByAPickTheKeysAndTyping) {
  const std::vector<std::string> modes = {"continue", " single"};
  struct Case {
    const char* how;
    const char* value;  // before
    std::vector<QKeyCombination> keys;  // after F2 on the row; none: typed, or picked
    const char* typed;  // empty: keys, or picked
    int picked;         // -1: not picked
    const char* set;
  } cases[] = {
      {"picked", "continue", {}, "", 1, " single"},
      {"picked", " single", {}, "", 0, "continue"},
      {"F2 Alt+Down Down Enter", "continue", {Qt::ALT | Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "", -1, " single"},
      {"F2 Down Enter", "continue", {Qt::Key_Down, Qt::Key_Return}, "", -1, " single"},
      {"F2 Up Enter", " single", {Qt::Key_Up, Qt::Key_Return}, "", -1, "continue"},
      {"typed", "continue", {}, "single", -1, " single"},
      {"typed with blanks after it", "continue", {}, "single  ", -1, " single"},
      {"typed with a blank before it", "continue", {}, " single", -1, " single"},
      {"typed in another case", "continue", {}, "SINGLE", -1, " single"},
      {"typed, its beginning", "continue", {}, "si", -1, " single"},
      {"typed as it is already", " single", {}, "single", -1, " single"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " \"" + c.typed + "\" on \"" + c.value + "\"");
    GridFixture f;
    CGridProperty* item = f.AddList("IR capture", "Capture mode", c.value, modes);
    QTreeWidget* tree = f.view.Tree();
    std::vector<std::string> delivered;
    QObject::connect(&f.view, &PropertyGridView::propertyEdited, &f.view,
                     [&](CGridProperty* edited, const QString&) { delivered.push_back(edited->GetValue()); });
    QSignalSpy told(&f.view, &PropertyGridView::textRefused);
    QPointer<QWidget> editor;
    if (*c.typed) {
      editor = TypeOnGridRow(tree, f.view.RowOf(item), c.typed);
      ASSERT_NE(editor, nullptr) << "no editor opened";
      QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor.data(), Qt::Key_Return);
    } else if (c.picked >= 0) {
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(item), 0);
      QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
      auto* combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
      ASSERT_NE(combo, nullptr);
      editor = combo;
      ASSERT_TRUE(combo->view()->isVisible());
      const QModelIndex at = combo->model()->index(c.picked, 0);
      combo->view()->setCurrentIndex(at);
      QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, combo->view()->visualRect(at).center());
    } else {
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(item), 0);
      QTest::keyClick(tree, Qt::Key_F2);
      auto* combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
      ASSERT_NE(combo, nullptr);
      editor = combo;
      for (QKeyCombination k : c.keys) {
        ASSERT_FALSE(editor.isNull());
        QWidget* at = combo->view()->isVisible() ? static_cast<QWidget*>(combo->view()) : combo;
        QTest::keyClick(at, k.key(), k.keyboardModifiers());
      }
    }
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "the editor stayed open";
    EXPECT_EQ(item->GetValue(), c.set);
    EXPECT_EQ(f.view.RowOf(item)->text(1).toStdString(), c.set);
    EXPECT_EQ(delivered, std::string(c.set) == c.value ? std::vector<std::string>{} : std::vector<std::string>{c.set});
    EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? "" : told.at(0).at(0).toString().toStdString());
  }
}

// Text typed in a list's open drop-down goes into the field, as on the row: the list's own key
// search does not pick an option by it.
TEST(PropertyGridView, TextTypedInAnOpenListGoesIntoTheField) {
  GridFixture f;
  CGridProperty* clock = f.AddList("System clock", "Int. Freq. (MHz)", "8.0M", {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"});
  QTreeWidget* tree = f.view.Tree();
  tree->setFocus();
  tree->setCurrentItem(f.view.RowOf(clock), 0);
  QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
  QPointer<QComboBox> combo = qobject_cast<QComboBox*>(tree->indexWidget(tree->currentIndex()));
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->view()->isVisible());
  QSignalSpy told(&f.view, &PropertyGridView::textRefused);
  QTest::keyClick(combo->view(), '1');
  ASSERT_FALSE(combo.isNull());
  EXPECT_FALSE(combo->view()->isVisible());
  QTest::keyClicks(combo->lineEdit(), "2.5");
  EXPECT_EQ(combo->currentText(), "12.5");
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  EXPECT_EQ(clock->GetValue(), "8.0M");
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told.at(0).at(0).toString(), "System clock Int. Freq. (MHz): 12.5 is not one of the choices; 8.0M was kept.");
}

// Backspace or Delete on a selected value row opens its editor emptied, from either column, as a
// typed key opens it with that key; Enter then hands the empty text on, which the edit path
// tells (a list row tells it itself and keeps its option).
TEST(PropertyGridView, BackspaceOrDeleteOnASelectedValueRowOpensItsEditorEmptied) {
  for (CGridProperty* GridFixture::*item : {&GridFixture::name, &GridFixture::count, &GridFixture::mode}) {
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
      for (int column : {0, 1}) {
        GridFixture f;
        SCOPED_TRACE((f.*item)->GetName() + (key == Qt::Key_Delete ? " Delete" : " Backspace") + " column " +
                     std::to_string(column));
        QTreeWidget* tree = f.view.Tree();
        QSignalSpy edits(&f.view, &PropertyGridView::propertyEdited);
        QSignalSpy told(&f.view, &PropertyGridView::textRefused);
        const std::string before = (f.*item)->GetValue();
        tree->setFocus();
        tree->setCurrentItem(f.view.RowOf(f.*item), column);
        QTest::keyClick(tree, key);
        QWidget* editor = tree->indexWidget(tree->currentIndex());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        EXPECT_EQ(tree->currentItem(), f.view.RowOf(f.*item));
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), "");
        QTest::keyClick(line, Qt::Key_Return);
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        if (f.*item == f.mode) {
          EXPECT_EQ(edits.count(), 0);
          ASSERT_EQ(told.count(), 1);
          EXPECT_EQ(told.at(0).at(0).toString(), "Timer 0 Mode is empty; Off was kept.");
          EXPECT_EQ((f.*item)->GetValue(), before);
        } else {
          EXPECT_EQ(edits.count(), 1);
          EXPECT_EQ((f.*item)->GetValue(), "");
        }
      }
    }
  }
  // A group row has no value to empty.
  GridFixture f;
  f.view.Tree()->setFocus();
  f.view.Tree()->setCurrentItem(f.view.RowOf(f.timer), 0);
  QTest::keyClick(f.view.Tree(), Qt::Key_Backspace);
  EXPECT_EQ(f.view.Tree()->indexWidget(f.view.Tree()->currentIndex()), nullptr);
}

// In a pane narrowed by hand the grid never scrolls sideways: the names give way so the values
// stay in sight, and opening an editor (by a key, F2 or a double click) leaves the rows where
// they are, group names included.
TEST(PropertyGridView, OpeningAnEditorInANarrowPaneNeverScrollsSideways) {
  for (int width : {120, 170, 210}) {
    for (CGridProperty* GridFixture::*item : {&GridFixture::name, &GridFixture::count, &GridFixture::mode}) {
      GridFixture f;
      SCOPED_TRACE((f.*item)->GetName() + " in " + std::to_string(width) + " px");
      f.view.resize(width, 400);
      QApplication::processEvents();
      QTreeWidget* tree = f.view.Tree();
      const QRect group = tree->visualItemRect(f.view.RowOf(f.timer));
      EXPECT_LE(tree->header()->length(), tree->viewport()->width());
      tree->setFocus();
      tree->setCurrentItem(f.view.RowOf(f.*item), 0);
      QTest::keyClick(tree, Qt::Key_F2);
      QApplication::processEvents();
      QWidget* editor = tree->indexWidget(tree->currentIndex());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(tree->horizontalScrollBar()->value(), 0);
      EXPECT_EQ(tree->visualItemRect(f.view.RowOf(f.timer)), group);
      EXPECT_GE(editor->geometry().left(), 0);
      EXPECT_LE(editor->geometry().right(), tree->viewport()->width());
      QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Escape);
      QApplication::processEvents();
      EXPECT_EQ(tree->horizontalScrollBar()->value(), 0);
      // Widened again, the names have their width back.
      f.view.resize(400, 400);
      QApplication::processEvents();
      EXPECT_EQ(tree->columnWidth(0), 170);
    }
  }
}

TEST(PropertyGridView, AlphabeticAndGroupedOrder) {
  GridFixture f;
  f.view.SetAlphabetic(true);
  EXPECT_TRUE(f.view.IsAlphabetic());
  QStringList names;
  for (int i = 0; i < f.view.Tree()->topLevelItemCount(); ++i) names << f.view.Tree()->topLevelItem(i)->text(0);
  EXPECT_EQ(names, QStringList({"Alpha", "Count", "Label", "Mode", "Zeta"}));
  f.view.SetAlphabetic(false);
  EXPECT_EQ(f.view.Tree()->topLevelItemCount(), 2);
  EXPECT_EQ(f.view.Tree()->topLevelItem(0)->text(0), "Timer 0");
}

TEST(PropertyGridView, ExpandCollapseAll) {
  GridFixture f;
  f.timer->Expand(false);
  f.other->Expand(false);
  f.view.Sync();
  EXPECT_FALSE(f.view.RowOf(f.timer)->isExpanded());
  f.view.ToggleExpandAll();  // all collapsed: open them all
  EXPECT_TRUE(f.view.RowOf(f.timer)->isExpanded());
  EXPECT_TRUE(f.view.RowOf(f.other)->isExpanded());
  f.other->Expand(false);
  f.view.Sync();
  f.view.ToggleExpandAll();  // one still open: close them all
  EXPECT_FALSE(f.view.RowOf(f.timer)->isExpanded());
  EXPECT_FALSE(f.view.RowOf(f.other)->isExpanded());
}

TEST(PropertyGridView, EngineersExpansionSurvivesARefresh) {
  GridFixture f;
  f.view.RowOf(f.timer)->setExpanded(false);
  EXPECT_FALSE(f.timer->IsExpanded());
  f.count->SetValue("11");
  f.view.Sync();
  EXPECT_FALSE(f.view.RowOf(f.timer)->isExpanded());
}

// The grid paints its cells itself (keeping each text's layout between paints); whatever the
// font or palette, a cell must look exactly as the style's own item painting draws it: group
// rows, plain, changed (bold), disabled and selected values, an empty value, one too long for
// its column and one of two lines.
TEST(PropertyGridView, CellsLookAsTheStyleDrawsThem) {
  for (double points : {0.0, 7.5, 11.3, 14.0}) {
    GridFixture f;
    QTreeWidget* tree = f.view.Tree();
    if (points == 11.3) {
      QPalette dark(QColor(45, 45, 48), QColor(30, 30, 30));
      dark.setColor(QPalette::Text, QColor(220, 220, 220));
      tree->setPalette(dark);
    }
    if (points > 0) {
      QFont font = tree->font();
      font.setPointSizeF(points);
      tree->setFont(font);
    }
    f.other->Expand(true);
    f.mode->SetValue("Counter");  // changed from its first value: shown bold
    f.name->SetValue("A value much too long to fit into the narrow value column of this grid");
    f.count->SetValue("");
    f.disabled->SetValue("two\nlines");
    f.view.Sync();
    // Rows are as high as the first one: cells in larger fonts leave an odd or even gap to centre.
    QTreeWidgetItem* rows[] = {f.view.RowOf(f.disabled), f.view.RowOf(f.hidden)};
    for (int i = 0; i < 2; ++i) {
      QFont larger = rows[i]->font(0);
      larger.setPixelSize(QFontInfo(larger).pixelSize() + 1 + i);
      rows[i]->setFont(0, larger);
    }
    f.hidden->Show(true);
    f.view.Sync();
    tree->setColumnWidth(0, 90);
    f.view.resize(260, 300);
    tree->setCurrentItem(f.view.RowOf(f.count), 1);
    tree->setFocus();
    QApplication::processEvents();
    QImage ours = tree->viewport()->grab().toImage();
    QAbstractItemDelegate* own = tree->itemDelegate();
    QStyledItemDelegate stock;
    tree->setItemDelegate(&stock);
    QImage styles = tree->viewport()->grab().toImage();
    tree->setItemDelegate(own);
    EXPECT_TRUE(ours == styles) << "font size " << points;
  }
}

TEST(PropertyGridView, NoModelNoRows) {
  GridFixture f;
  f.view.SetModel(nullptr);
  EXPECT_EQ(f.view.Tree()->topLevelItemCount(), 0);
}

}  // namespace
