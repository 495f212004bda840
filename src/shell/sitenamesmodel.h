#pragma once
// The site box's list: the profile list's names, kept as the file's bytes and made into a
// row's text only when the list asks for that row.

#include <QAbstractListModel>

#include "files/listfile.h"

class SiteNamesModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(ListLines names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    ListLines names_;
};
