#!/usr/bin/perl
# Runs one step of a script (a build, a fuzzer, the tests) and ends it, with everything it started,
# when the script stops: the scripts start every program of theirs through scripts/lib/steps.sh,
# which runs this. Perl is part of every Debian system, so this runs before anything is set up.
#
#   perl step.pl [--control FD] -- PROGRAM [ARGUMENT...]
#   perl step.pl --unblock -- PROGRAM [ARGUMENT...]
#
# The program runs in the script's own process group, so that it may read and write the terminal
# whatever its settings (`stty tostop`), and a terminal's Ctrl-C reaches it as it reaches the script.
# The step ends when the program has ended, when FD (the read end of a pipe whose other end only the
# script holds) reaches its end, which is when the script stops or dies, or when a stop signal comes:
# SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 or SIGPIPE. Then whatever the program
# left running, or the program itself, gets SIGTERM, and SIGKILL what still runs three seconds later.
# Everything the program starts comes back to this process as its parents end (it is a child
# subreaper), so that nothing is missed, even in another session. Only its own children, not yet
# waited for, are ever signalled, so an id it signals is never another process's.
#
# A stop signal that this was started with blocked is unblocked, and the program gets the signals'
# usual actions; one that it was started with ignored (as nohup does) stays ignored. --unblock only
# runs the program with the stop signals unblocked: a script started with them blocked starts again so.
#
# Exit status: the program's, or 128 + the signal that ended it; 128 + the stop signal that ended
# the step; 128 + 15 when FD reached its end; 2 for a wrong argument, 1 when the step cannot be run.
use strict;
use warnings;
use Config;
use POSIX qw(:signal_h :sys_wait_h);

my $name = 'step';
my @stop_signals = qw(INT TERM HUP QUIT ALRM USR1 USR2 PIPE);
my $grace_seconds = 3;

sub usage {
    my ($to) = @_;
    print {$to} "usage: perl scripts/lib/step.pl [--control FD] -- PROGRAM [ARGUMENT...]\n"
      . "       perl scripts/lib/step.pl --unblock -- PROGRAM [ARGUMENT...]\n";
}

sub refuse {
    print STDERR "$name: $_[0]\n";
    usage(\*STDERR);
    exit 2;
}

sub fail {
    print STDERR "$name: $_[0]\n";
    exit 1;
}

# The arguments, checked before anything runs.
my ($control, $unblock);
while (@ARGV) {
    my $arg = shift @ARGV;
    last if $arg eq '--';
    if ($arg eq '--help' || $arg eq '-h') {
        usage(\*STDOUT);
        exit 0;
    } elsif ($arg eq '--unblock') {
        $unblock = 1;
    } elsif ($arg eq '--control') {
        refuse('--control needs a descriptor') unless @ARGV;
        $control = shift @ARGV;
        refuse("--control takes a descriptor number from 3 up, not '$control'")
          unless $control =~ /^[0-9]{1,9}$/ && $control >= 3;
    } else {
        refuse("unexpected argument '$arg'");
    }
}
refuse('no program named') unless @ARGV && length $ARGV[0];
refuse('--unblock takes no --control') if $unblock && defined $control;

sub signal_set { POSIX::SigSet->new(map { POSIX->can("SIG$_")->() } @_) }

if ($unblock) {
    sigprocmask(SIG_UNBLOCK, signal_set(@stop_signals)) or fail("cannot unblock the stop signals: $!");
    exec { $ARGV[0] } @ARGV or fail("cannot run $ARGV[0]: $!");
}

# prctl's number and options, of the one architecture the project runs on.
fail("made for x86-64 Linux, not $Config{archname}") unless $Config{archname} =~ /^x86_64-linux/;
my ($SYS_prctl, $PR_SET_PDEATHSIG, $PR_SET_CHILD_SUBREAPER) = (157, 1, 36);

my $control_handle;
if (defined $control) {
    open($control_handle, '<&=', $control) or fail("cannot read descriptor $control: $!");
}

# The stop signals it acts on: those not ignored when it started. Each sets what stopped the step; a
# handler of its own for SIGCHLD wakes the wait below when a child ends.
my $stopped_by;
my @caught = grep { ($SIG{$_} // '') ne 'IGNORE' } @stop_signals;
my $handled = signal_set(@caught, 'CHLD');
sigprocmask(SIG_BLOCK, $handled) or fail("cannot hold the stop signals: $!");
$SIG{$_} = sub { $stopped_by //= $_[0] } for @caught;
$SIG{CHLD} = sub { };
syscall($SYS_prctl, $PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0
  or fail("cannot take in what the program starts: prctl: $!");

my $stepper = $$;
my $child = fork;
fail("cannot start $ARGV[0]: fork: $!") unless defined $child;
if ($child == 0) {
    # The signals' usual actions, then nothing held: a signal that came meanwhile acts at once.
    $SIG{$_} = 'DEFAULT' for @caught, 'CHLD';
    close($control_handle) if $control_handle;
    # Should this process die, the program gets SIGTERM; if it has died already, the program is not run.
    syscall($SYS_prctl, $PR_SET_PDEATHSIG, POSIX::SIGTERM(), 0, 0, 0) == 0
      or fail("cannot tie $ARGV[0] to the step: prctl: $!");
    POSIX::_exit(1) if getppid() != $stepper;
    sigprocmask(SIG_UNBLOCK, $handled) or fail("cannot unblock the signals: $!");
    no warnings 'exec';    # said below, in the step's words
    exec { $ARGV[0] } @ARGV or print STDERR "$name: cannot run $ARGV[0]: $!\n";
    POSIX::_exit(127);
}
sigprocmask(SIG_UNBLOCK, $handled) or fail("cannot unblock the stop signals: $!");

# The program's wait status, once it has ended.
my $status;

# Waits for every child that has ended; false once no child is left at all.
sub reap {
    for (;;) {
        my $ended = waitpid(-1, WNOHANG);
        if ($ended > 0) {
            $status = $? if $ended == $child;
            next;
        }
        return 1 if $ended == 0 || $!{EINTR};
        return 0 if $!{ECHILD};
        fail("cannot wait for $ARGV[0]: waitpid: $!");
    }
}

# The processes whose parent is this one, as /proc lists them.
sub children {
    opendir(my $processes, '/proc') or fail("cannot list the processes: /proc: $!");
    my @children;
    for my $id (readdir $processes) {
        next unless $id =~ /^[0-9]+$/;
        # "ID (NAME) STATE PARENT ...", where NAME may hold any byte, ")" and spaces among them.
        open(my $stat, '<', "/proc/$id/stat") or next;
        my $line = <$stat>;
        push @children, $id if defined $line && $line =~ /.*\)\s+\S+\s+([0-9]+)/s && $1 == $stepper;
    }
    return @children;
}

# Until the program ends, or the script or a signal stops the step.
my $select_mask = '';
vec($select_mask, fileno($control_handle), 1) = 1 if $control_handle;
while (!defined $status && !defined $stopped_by) {
    reap() or last;
    last if defined $status || defined $stopped_by;
    # A signal wakes this at once; the tenth of a second bounds a wake-up missed just before it.
    my $ready = $select_mask;
    my $found = select($control_handle ? $ready : undef, undef, undef, 0.1);
    if ($found > 0) {
        my $got = sysread($control_handle, my $byte, 1);
        if ($got) {
            $select_mask = '';    # a byte, which the script never writes: no longer watched
        } elsif (defined $got || !$!{EINTR}) {
            $stopped_by = 'TERM';    # the script has let go of the pipe
        }
    }
}

# What is left, the program too when the step was stopped, is ended: SIGTERM, then SIGKILL past the
# grace time. A child keeps its id until it is waited for, which only this process does, after this.
my $deadline = time + $grace_seconds;
my %asked;
while (reap()) {
    my $end = time >= $deadline;
    for my $id (children()) {
        next if !$end && $asked{$id}++;
        kill($end ? 'KILL' : 'TERM', $id) or $!{ESRCH} or fail("cannot end process $id: kill: $!");
    }
    select(undef, undef, undef, 0.05);
}

exit(128 + POSIX->can("SIG$stopped_by")->()) if defined $stopped_by;
exit(WIFEXITED($status) ? WEXITSTATUS($status) : 128 + WTERMSIG($status));
