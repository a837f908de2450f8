#!/usr/bin/perl
# Host of the now-playing library: loads the library named by the only
# argument and runs its entry point, which prints the JSON lines. Prints
# nothing itself; a library that cannot be loaded ends the host with status 1.
use strict;
use warnings;
use DynaLoader ();

my $path = shift @ARGV;
exit 2 unless defined $path && length $path;

my $library = DynaLoader::dl_load_file($path, 0) or exit 1;
my $entry = DynaLoader::dl_find_symbol($library, 'corvel_np_main') or exit 1;
# The entry takes no arguments and returns nothing, so it can be called as
# an XSUB that leaves perl's stack as it was.
my $main = DynaLoader::dl_install_xsub('CorvelNowPlaying::main', $entry);
$main->();
exit 0;
