/*
 * Moves the process into a temporary folder for the object's lifetime; both list writers build
 * their text in memory and pass it to write().
 */
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

Workspace::Workspace() : previous_(QDir::currentPath()) {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir::setCurrent(dir_.path()));
}

Workspace::~Workspace() {
    // Runs before dir_ is destroyed, so the folder is no longer current when it is removed.
    QDir::setCurrent(previous_);
}

void Workspace::write(const QString& relative, const QByteArray& bytes) const {
    const QString path = filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    // WriteOnly truncates, so a second write replaces the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void Workspace::writeProfileList(const QList<QByteArray>& names, const QByteArray& lineEnd) const {
    QByteArray text;
    for (const QByteArray& name : names)
        text += name + lineEnd;
    write("sites/tnxplist.tnx", text);
}

void Workspace::writeProfileTitles(const QList<std::pair<QByteArray, QByteArray>>& titles) const {
    // The pair A, T becomes "[A]" then "TITLE=T", each ended by CRLF.
    QByteArray text;
    for (const auto& [name, title] : titles)
        text += "[" + name + "]\r\nTITLE=" + title + "\r\n";
    write("sites/tnxprofiles.tnx", text);
}
