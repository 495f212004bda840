#include "shell/sitenamesmodel.h"

void SiteNamesModel::setNames(ListLines names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

int SiteNamesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant SiteNamesModel::data(const QModelIndex& index, int role) const {
    // The box asks for no row (an invalid index) while it shows none.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return names_.at(index.row());
}
