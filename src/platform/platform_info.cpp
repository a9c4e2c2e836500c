// Platform layers for the Windows facilities live in this folder.
namespace cvl {}
