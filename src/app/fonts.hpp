#pragma once
namespace qv { void setup_fonts(); }
