#pragma once
// Column widths of the program's grids: wide enough for the header's caption
// and for the values shown, so neither is cut ("ile Number", "13/12/20...").
class QTableView;
class QWidget;

namespace qm::ui {

// The widest a column grows to show its values (its caption always fits).
constexpr int kMaxFittedColumnWidth = 360;

// Widens each shown column to its caption and to the values of the rows on
// the screen (at most kMaxFittedColumnWidth for the values); never narrows a
// column, never touches a fixed-width or stretched one.
void fitColumns(QTableView* view);

// fitColumns when the grid is first shown (its rows then on the screen), and
// again as its rows come or change, until a width is set another way (the
// user's drag, the window's own width, a saved layout).
void fitColumnsAtFirstShow(QTableView* view);
// How much wider `window` must be for each of its shown grids to show all
// its columns (0 when they all do).
int columnsShortfall(const QWidget* window);

// A dialog or window of its own, when first shown, grows by columnsShortfall
// (within its screen), so its grids show all their columns.
void widenForColumnsAtFirstShow(QWidget* window);

// Widths chosen by the user (a saved layout): no fitting at the first show.
void keepColumnWidths(QTableView* view);

} // namespace qm::ui
