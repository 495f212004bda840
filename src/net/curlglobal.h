#pragma once
// libcurl's one-time set-up, done before the first handle of any kind is made.

void initCurlOnce();
