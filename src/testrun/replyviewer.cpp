/*
 * A text browser that follows no link the user clicks.
 */
#include "testrun/replyviewer.h"

ReplyViewer::ReplyViewer(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
}
