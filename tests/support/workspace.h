#pragma once
// A fresh folder made the current directory for one test, with the site store written into it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class Workspace {
  public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }

    // Writes a file below the workspace, making its folders.
    void write(const QString& relative, const QByteArray& bytes) const;

    // sites/tnxplist.tnx: one name per line, each ended by `lineEnd`.
    void writeProfileList(const QList<QByteArray>& names, const QByteArray& lineEnd = "\r\n") const;
    // sites/tnxprofiles.tnx: one section per profile, each with its TITLE.
    void writeProfileTitles(const QList<std::pair<QByteArray, QByteArray>>& titles) const;

  private:
    QString previous_;
    QTemporaryDir dir_;
};
