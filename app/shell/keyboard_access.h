#pragma once

#include <initializer_list>

#include <QString>

#include "app/shell/keyboard_access.h"

class QAbstractButton;
class QAbstractItemView;
class QLabel;
class QTabWidget;
class QWidget;

namespace tarvenix::shell {

// Ties the visible caption `label` to `field` (its buddy), so assistive technology reads the caption as
// the field's name and the caption's mnemonic focuses the field. The two must share a parent widget
// (a layout gives them the widget it manages). `description` says what the caption does not.
void label_field(QLabel* label, QWidget* field, const QString& description = {});

// Names a widget that no caption stands beside (a table under a panel heading, a read-only text box),
// with the text an operator sees nearest to it.
void name_widget(QWidget* widget, const QString& name, const QString& description = {});

// What every page and dialog shares, applied to the widgets under `root` once built:
//  - Tab leaves tables (the arrow keys move between cells) and text boxes (Ctrl+Tab still types a tab
//    where a box takes text), and scroll areas that only hold other widgets take no focus of their own;
//  - a table or text box without a name takes the caption that stands right above it in its layout, or
//    else the heading of the panel it sits in (when it is the panel's only one), and the panel's subtitle
//    as its description; a dialog's only one takes the dialog's title.
// Names set before stay.
void apply_access(QWidget* root);

// Sets the Tab order of `widgets` as listed (reading order); widgets left out keep their place.
void set_tab_chain(std::initializer_list<QWidget*> widgets);

// Enter (or Return) on `table` presses `default_button` and Delete presses `delete_button`, so the keys
// take exactly the button's path (its checks and its confirmation) and do nothing while it is disabled.
// Either may be null.
void bind_table_keys(QAbstractItemView* table, QAbstractButton* default_button,
                     QAbstractButton* delete_button);

// Ctrl+Tab / Ctrl+PgDn bring the next page of `tabs` to the front and Ctrl+Shift+Tab / Ctrl+PgUp the
// previous one, wherever the focus is in the window of `tabs` (a tab widget only sees these keys while
// the focus sits inside it, and tables and text boxes take some of them first).
void add_page_shortcuts(QTabWidget* tabs);

}  // namespace tarvenix::shell
