#pragma once
// The conversion worker: brings the file in the store to the target level.

#include "level/conversion_context.h"

namespace tarvel {

// Runs on the worker thread. kDone: the raw frames hold the converted file
// and the store stays allocated for the writer. kFailed: outcome says
// why (Aborted on abort), store released, display graphs untouched.
// Clears the conversion running flag as its last act.
ResultCode LevelConvert(ConversionJob& job, ConversionContext& context);

}  // namespace tarvel
