/*
 * Implements the setters of the window's model controls. Each setter stores its value and emits
 * changed() only when the stored state really differs, so listeners redraw only on real changes.
 * Choosing setters also emit click(), as a user's choice would, even when nothing changed, so
 * their handlers rerun. ListControl keeps its current index and selected rows naming the same
 * entries across inserts and removals. Within an OptionGroup, turning one button on turns the
 * others off.
 */
#include "Controls.h"

#include <algorithm>

#include "NumberText.h"

namespace brisa::form {

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    emit changed();
}

void Control::setVisible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    emit changed();
}

void Control::setToolTip(const QString& tip) {
    if (toolTip_ == tip) return;
    toolTip_ = tip;
    emit changed();
}

void Control::setStatusTip(const QString& tip) {
    if (statusTip_ == tip) return;
    statusTip_ = tip;
    emit changed();
}

void Control::setDisabledTip(const QString& tip) {
    if (disabledTip_ == tip) return;
    disabledTip_ = tip;
    emit changed();
}

// Turns "\r\n" into one space before lone '\r' and '\n', so "a\r\nb" becomes "a b" rather than "a
// b".
QString TextBox::oneLine(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

// Line breaks go before the cut, so "ab\ncd" with a maximum of 4 gives "ab c". A maximum of zero
// or less means no limit.
void TextBox::setText(const QString& text) {
    const QString line = oneLine(text);
    const QString cut = maxLength_ > 0 ? line.left(maxLength_) : line;
    if (text_ == cut) return;
    text_ = cut;
    emit changed();
}

// Re-applies the current text so it is cut to the new length; changed() fires only if something
// was cut.
void TextBox::setMaxLength(int n) {
    maxLength_ = n;
    setText(text_);
}

// A range wins over the alphanumeric rule, which wins over a plain length limit.
QString TextBox::limitText() const {
    if (range_) return QStringLiteral("Valor entre %1 y %2").arg(range_->min).arg(range_->max);
    if (alphanumeric_) return QStringLiteral("Solo letras y números, hasta %1").arg(maxLength_);
    if (maxLength_ > 0) return QStringLiteral("Hasta %1 caracteres").arg(maxLength_);
    return QString();
}

void ListControl::addItem(const QString& text) {
    items_.append(text);
    emit changed();
}

// An i equal to count() appends. A current index or selected row at or after i moves up one, so
// index 2 becomes 3 after an insert at 1.
bool ListControl::insertItem(int i, const QString& text) {
    if (i < 0 || i > count()) return false;
    items_.insert(i, text);
    if (index_ >= i) ++index_;
    for (int& s : selected_)
        if (s >= i) ++s;
    emit changed();
    return true;
}

// Removing the current entry leaves no current entry (-1); later indexes and rows move down one.
bool ListControl::removeItem(int i) {
    if (i < 0 || i >= count()) return false;
    items_.removeAt(i);
    if (index_ == i)
        index_ = -1;
    else if (index_ > i)
        --index_;
    selected_.removeOne(i);
    for (int& s : selected_)
        if (s > i) --s;
    emit changed();
    return true;
}

void ListControl::clear() {
    // An already empty list with nothing current emits nothing.
    if (items_.isEmpty() && index_ == -1) return;
    items_.clear();
    index_ = -1;
    selected_.clear();
    emit changed();
}

// Sizes are compared first, so std::equal never reads past the end of b.
bool sameRows(const QList<int>& a, const QList<int>& b) {
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// -1 clears the selection; any other out-of-range index is refused with nothing changed.
// Reselecting the same entry still emits click().
bool ListControl::setListIndex(int i) {
    if (i < -1 || i >= count()) return false;
    // Whether the selection is already just that entry (or none), without building the list
    // for it: loads and "Descompilar" choose a few hundred entries.
    const bool same = index_ == i && (i >= 0 ? selected_.size() == 1 && selected_.first() == i
                                             : selected_.isEmpty());
    if (!same) {
        index_ = i;
        selected_ = i >= 0 ? QList<int>{i} : QList<int>{};
        emit changed();
    }
    if (i >= 0) emit click();
    return true;
}

// In a single-select list only `current` counts and `rows` is ignored.
bool ListControl::setSelection(QList<int> rows, int current) {
    if (current < -1 || current >= count()) return false;
    if (!multiSelect_) return setListIndex(current);
    // Rows out of range are dropped, then sorted and deduplicated, so with 5 entries {3,1,3,9}
    // becomes {1,3} and matches however it was given.
    rows.removeIf([this](int r) { return r < 0 || r >= count(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (index_ != current || !sameRows(selected_, rows)) {
        index_ = current;
        selected_ = rows;
        emit changed();
    }
    if (current >= 0) emit click();
    return true;
}

// The other members are cleared silently: they emit changed() but only this button emits click().
// Turning a button off leaves the others and emits no click.
void OptionButton::setValue(bool on) {
    if (on && group_) {
        for (OptionButton* other : group_->members_)
            if (other != this) other->setValueSilently(false);
    }
    setValueSilently(on);
    if (on) emit click();
}

void OptionButton::setValueSilently(bool on) {
    if (value_ == on) return;
    value_ = on;
    emit changed();
}

void OptionButton::setCaption(const QString& c) {
    if (caption_ == c) return;
    caption_ = c;
    emit changed();
}

void OptionGroup::add(OptionButton& b) {
    members_.append(&b);
    b.group_ = this;
}

// The position of the first member that is on, or -1 when none is.
int OptionGroup::selected() const {
    for (int i = 0; i < members_.size(); ++i)
        if (members_[i]->value()) return i;
    return -1;
}

// Any nonzero value stores 1; click() is emitted every time, as a user's click would be.
void CheckBox::setValue(int v) {
    const int checked = v != 0 ? 1 : 0;
    if (value_ != checked) {
        value_ = checked;
        emit changed();
    }
    emit click();
}

void CheckBox::setCaption(const QString& c) {
    if (caption_ == c) return;
    caption_ = c;
    emit changed();
}

void Label::setCaption(const QString& c) {
    if (caption_ == c) return;
    caption_ = c;
    emit changed();
}

void TextBox::setLocked(bool on) {
    if (locked_ == on) return;
    locked_ = on;
    emit changed();
}

void ProgressBar::setMax(double m) {
    if (max_ == m) return;
    max_ = m;
    emit changed();
}

void ProgressBar::setValue(double v) {
    if (value_ == v) return;
    value_ = v;
    emit changed();
}

void MenuItem::setCaption(const QString& c) {
    if (caption_ == c) return;
    caption_ = c;
    emit changed();
}

void MenuItem::setChecked(bool on) {
    if (checked_ == on) return;
    checked_ = on;
    emit changed();
}

void TabControl::setCaptions(const QStringList& c) {
    captions_ = c;
    emit changed();
}

bool TabControl::setCurrentPage(int page) {
    if (page < 0 || page >= captions_.size()) return false;
    if (page_ != page) {
        page_ = page;
        emit changed();
    }
    // Emitted even when the page was already current.
    emit click();
    return true;
}

void MousePointer::setBusy(bool on) {
    if (busy_ == on) return;
    busy_ = on;
    emit changed();
}

}  // namespace brisa::form
