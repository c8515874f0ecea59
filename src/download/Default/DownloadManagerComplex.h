#pragma once
// The file download manager the module's start-up installs (defined beside the job).

#include "download/Default/ComplexDownloadDetail.h"
