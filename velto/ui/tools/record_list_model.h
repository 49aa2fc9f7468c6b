#pragma once
#include "velto/core/record_list.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

#include <functional>

class QAbstractItemView;

namespace velto {

// A list model over one of the core's collections: rows, texts and order come
// straight from the core, nothing is copied. The row count the views know is
// kept apart from the core's count, so every change is announced: the window
// wraps its own edits in insertRow/removeRow and calls refresh() after changes
// made elsewhere.
class RecordListModel : public QAbstractListModel {
public:
    RecordListModel(std::function<int()> count, std::function<std::string(int)> text, QObject* parent = nullptr);

    // A model over a RecordList (entry texts as they are).
    template <class T>
    static RecordListModel* over(const RecordList<T>& list, QObject* parent)
    {
        return new RecordListModel([&list] { return list.Count(); }, [&list](int row) { return list.Text(row); },
                                   parent);
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Runs `insert`, which adds one entry to the core, announced as row `row`;
    // `row` is where the entry will land (the caller knows it beforehand).
    void insertRow(int row, const std::function<void()>& insert);
    // Runs `remove`, which deletes the entry at `row` from the core.
    void removeRow(int row, const std::function<void()>& remove);
    // The core changed by other means: new rows reset the model, otherwise
    // every text is re-read.
    void refresh();
    // The model shows another collection: views start afresh.
    void reset();

private:
    std::function<int()> count_;
    std::function<std::string(int)> text_;
    int rows_ = 0;
    bool changing_ = false;
};

// Keeps a view's multi-selection and the core's selected flags in step. The
// core's state wins: after every core change pull() copies it into the view;
// a user's selection in the view is pushed into the core at once. A guard
// keeps the two directions from feeding each other.
class SelectionLink : public QObject {
public:
    // `selected(row)`, `setSelected(row, on)`, `current()` and `setCurrent(row)`
    // read and write the core.
    struct Core {
        std::function<bool(int)> selected;
        std::function<void(int, bool)> setSelected;
        std::function<int()> current;
        std::function<void(int)> setCurrent;
    };
    SelectionLink(QAbstractItemView* view, Core core);

    template <class T>
    static Core coreOf(RecordList<T>& list)
    {
        return Core{[&list](int row) { return list.Selected(row); },
                    [&list](int row, bool on) { list.SetSelected(row, on); }, [&list] { return list.ItemIndex(); },
                    [&list](int row) { list.SetItemIndex(row); }};
    }

    // Copies the core's selection into the view.
    void pull();
    // Copies the view's selection into the core.
    void push();

private:
    QAbstractItemView* view_;
    Core core_;
    bool busy_ = false;
};

} // namespace velto
