#pragma once
// Where the helper's dictation stands: nothing under way, the microphone open, or the recording
// handed to the parent and its text awaited.
enum class Phase { idle, recording, processing };
