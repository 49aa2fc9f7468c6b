#pragma once
#include <cassert>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velto {

// An ordered list of (entry text, owned record) items with a selection, as a
// list control holds them: the list owns its records and frees them when an
// item is removed or the list is cleared. `ItemIndex` is the current item
// (-1 for none); every item also has its own selected flag (multi-selection).
template <class T>
class RecordList {
public:
    struct Item {
        std::string text;
        std::unique_ptr<T> object;
        bool selected = false;
    };

    int Count() const { return int(items_.size()); }
    bool Empty() const { return items_.empty(); }

    const std::string& Text(int index) const { return items_.at(size_t(index)).text; }
    void SetText(int index, std::string text) { items_.at(size_t(index)).text = std::move(text); }
    T* Object(int index) const { return items_.at(size_t(index)).object.get(); }
    T& operator[](int index) const { return *items_.at(size_t(index)).object; }

    // Inserts at `index` (0..Count) and returns the index.
    int Insert(int index, std::string text, std::unique_ptr<T> object)
    {
        assert(index >= 0 && index <= Count());
        items_.insert(items_.begin() + index, Item{std::move(text), std::move(object), false});
        if (itemIndex_ >= index) ++itemIndex_;
        return index;
    }
    int Append(std::string text, std::unique_ptr<T> object) { return Insert(Count(), std::move(text), std::move(object)); }

    // Frees and removes the item at `index`.
    void Delete(int index)
    {
        items_.erase(items_.begin() + index);
        if (itemIndex_ == index) itemIndex_ = -1;
        else if (itemIndex_ > index) --itemIndex_;
    }
    // Frees every record and empties the list.
    void Clear()
    {
        items_.clear();
        itemIndex_ = -1;
    }
    // Removes the item without freeing its record; ownership passes to the caller.
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> object = std::move(items_.at(size_t(index)).object);
        Delete(index);
        return object;
    }
    void Exchange(int a, int b)
    {
        std::swap(items_.at(size_t(a)), items_.at(size_t(b)));
        if (itemIndex_ == a) itemIndex_ = b;
        else if (itemIndex_ == b) itemIndex_ = a;
    }

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index) { itemIndex_ = (index >= 0 && index < Count()) ? index : -1; }

    bool Selected(int index) const { return items_.at(size_t(index)).selected; }
    void SetSelected(int index, bool selected) { items_.at(size_t(index)).selected = selected; }
    void SelectAll(bool selected = true)
    {
        for (Item& item : items_) item.selected = selected;
    }
    // Selects exactly this item and makes it the current one.
    void SelectOnly(int index)
    {
        SelectAll(false);
        if (index >= 0 && index < Count()) items_[size_t(index)].selected = true;
        SetItemIndex(index);
    }
    int SelectedCount() const
    {
        int count = 0;
        for (const Item& item : items_) count += item.selected;
        return count;
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Item> items_;
    int itemIndex_ = -1;
};

} // namespace velto
