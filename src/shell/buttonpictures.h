#pragma once
// The pictures of the Create / Test page's buttons, drawn by the program.

#include <QIcon>

namespace ButtonPictures {

// Size of every picture, a clear margin on its right included.
QSize size();

QIcon loadEngine();
QIcon saveEngine();
QIcon deleteEngine();
QIcon testEngine();
QIcon cancelTest();

} // namespace ButtonPictures
