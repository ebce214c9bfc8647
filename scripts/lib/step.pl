#!/usr/bin/perl
# Runs one step of a script (a build, a fuzzer, the tests) and ends it, with everything it started,
# when the script stops: the scripts start every program of theirs through scripts/lib/steps.sh,
# which runs this. Perl is part of every Debian system, so this runs before anything is set up.
#
#   perl step.pl [--control FD [--hold]] [--nested | --finish] -- PROGRAM [ARGUMENT...]
#   perl step.pl --unblock -- PROGRAM [ARGUMENT...]
#
# The program runs in the script's own process group, so that it may read and write the terminal
# whatever its settings (`stty tostop`), and a terminal's Ctrl-C reaches it as it reaches the script.
# The step ends when the program has ended, or when it is stopped: by a stop signal (SIGINT, SIGTERM,
# SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 or SIGPIPE), or when FD, the read end of a pipe whose
# other end only the script holds, reaches its end, which is when the script stops or dies. Before
# closing it the script may write the name of the signal that stopped it ("INT"): the step is then
# stopped as by that signal, else as by SIGTERM.
#
# Once stopped, the program gets SIGTERM, and SIGKILL three seconds later if it still runs. With
# --nested the program is a script of this project, which ends its own steps in their three seconds:
# it gets the stop signal itself (SIGTERM, should it ignore that one), again each second, and has ten
# seconds to end before it is ended as any program is. With --finish the program starts with the
# stop signals ignored and is let finish: a package manager stopped half-way can leave the system's
# packages broken. Then whatever the program left running gets SIGTERM, and SIGKILL what still runs
# three seconds later, whether the step was stopped or not. Everything the program starts comes back
# to this process as its parents end (it is a child subreaper), so that nothing is missed, even in
# another session. Only its own children, not yet waited for, are ever signalled, so an id it
# signals is never another process's.
#
# With --hold it then waits for FD's end before it exits: the script reads the program's output from
# a pipe of this process's, and only lets go once it has read it all, writing "DONE" first: the
# program is then let end by itself.
#
# A stop signal that this was started with blocked is unblocked, and the program gets the signals'
# usual actions; one that it was started with ignored (as nohup does) stays ignored. --unblock only
# runs the program with the stop signals unblocked: a script started with them blocked starts again so.
#
# Exit status: the program's, or 128 + the signal that ended it; 128 + the signal that stopped the
# step; 2 for a wrong argument, 1 when the step cannot be run.
use strict;
use warnings;
use Config;
use POSIX qw(:signal_h :sys_wait_h);

my $name = 'step';
my @stop_signals = qw(INT TERM HUP QUIT ALRM USR1 USR2 PIPE);
my $grace_seconds = 3;
my $nested_seconds = 10;

sub usage {
    my ($to) = @_;
    print {$to} "usage: perl scripts/lib/step.pl [--control FD [--hold]] [--nested | --finish] -- PROGRAM [ARGUMENT...]\n"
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
my ($control, $unblock, $hold, $nested, $finish);
while (@ARGV) {
    my $arg = shift @ARGV;
    last if $arg eq '--';
    if ($arg eq '--help' || $arg eq '-h') {
        usage(\*STDOUT);
        exit 0;
    } elsif ($arg eq '--unblock') {
        $unblock = 1;
    } elsif ($arg eq '--hold') {
        $hold = 1;
    } elsif ($arg eq '--nested') {
        $nested = 1;
    } elsif ($arg eq '--finish') {
        $finish = 1;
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
refuse('--unblock takes no other option') if $unblock && grep { defined } $control, $hold, $nested, $finish;
refuse('--hold needs --control') if $hold && !defined $control;
refuse('--nested and --finish do not go together') if $nested && $finish;

sub signal_number { POSIX->can("SIG$_[0]")->() }
sub signal_set { POSIX::SigSet->new(map { signal_number($_) } @_) }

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

# Seconds from an arbitrary start, to the hundredth: the grace time is counted with it.
my $ticks_per_second = POSIX::sysconf(POSIX::_SC_CLK_TCK()) or fail("cannot read the clock's rate: $!");
sub now { (POSIX::times())[0] / $ticks_per_second }

# The stop signals it acts on: those not ignored when it started. Each sets what stopped the step; a
# handler of its own for SIGCHLD wakes the waits below when a child ends.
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
    # The signals' usual actions (or none, for a program let finish), then nothing held: a signal
    # that came meanwhile acts at once.
    $SIG{$_} = $finish ? 'IGNORE' : 'DEFAULT' for @caught;
    $SIG{CHLD} = 'DEFAULT';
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
# Only the program writes to the output: a script that reads it sees its end when the program ends.
open(STDOUT, '>', '/dev/null') or fail("cannot let go of the output: $!");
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

# What the script wrote into the pipe: the name of the signal that stopped it, if any.
my $said = '';
my $control_open = defined $control_handle;

# Waits up to `seconds` for a signal, a child's end or the pipe; true once the pipe has reached its
# end. A signal wakes the select at once, but one that comes just before it is called does not: the
# bound is what catches that one, so it stays short.
sub wait_a_moment {
    my ($seconds) = @_;
    my $ready = '';
    vec($ready, fileno($control_handle), 1) = 1 if $control_open;
    my $found = select($control_open ? $ready : undef, undef, undef, $seconds);
    return 0 unless $found > 0;
    my $got = sysread($control_handle, my $bytes, 64);
    if ($got) {
        $said .= $bytes if length($said) < 64;
        return 0;
    }
    return 0 if !defined $got && $!{EINTR};
    $control_open = 0;
    return 1;
}

# Until the program ends, or the script or a signal stops the step. A script that has read all the
# program wrote says "DONE" as it lets go: the program, which has closed its output, is let end.
while (!defined $status && !defined $stopped_by) {
    reap() or last;
    last if defined $status || defined $stopped_by;
    if (wait_a_moment(0.1)) {
        my ($word) = $said =~ /^([A-Z0-9]+)\n?$/;
        $word //= '';
        next if $hold && $word eq 'DONE';
        $stopped_by = grep({ $_ eq $word } @stop_signals) ? $word : 'TERM';
    }
}

# Whether process ID ignores SIGNAL, as /proc says: bash ignores SIGQUIT until a script has set its
# traps, and a script ending its step ignores them all.
sub ignores {
    my ($id, $signal) = @_;
    open(my $status, '<', "/proc/$id/status") or return 0;
    while (<$status>) {
        # Signal N is bit N - 1; the stop signals lie in the mask's last 32 bits.
        return (hex(substr($1, -8)) >> (signal_number($signal) - 1)) & 1 if /^SigIgn:\s*([0-9a-f]+)/;
    }
    return 0;
}

# A script of the project's ends its own steps when it hears the signal, which it may not yet catch
# when it has only just started: it hears it again each second until it has ended, for as long as
# its own step may take to end and then some. A program let finish is waited for.
if (defined $stopped_by && ($nested || $finish)) {
    my $start = now();
    my $next = $start;
    while (!defined $status && reap() && ($finish || now() < $start + $nested_seconds)) {
        if ($nested && now() >= $next) {
            my $signal = ignores($child, $stopped_by) ? 'TERM' : $stopped_by;
            kill($signal, $child) or $!{ESRCH} or fail("cannot stop $ARGV[0]: kill: $!");
            $next = now() + 1;
        }
        select(undef, undef, undef, 0.05);
    }
}

# What is left, the program too when the step was stopped, is ended: SIGTERM, then SIGKILL past the
# grace time. A child keeps its id until it is waited for, which only this process does, after this.
my $deadline = now() + $grace_seconds;
my %asked;
while (reap()) {
    my $end = now() >= $deadline;
    for my $id (children()) {
        next if !$end && $asked{$id}++;
        kill($end ? 'KILL' : 'TERM', $id) or $!{ESRCH} or fail("cannot end process $id: kill: $!");
    }
    select(undef, undef, undef, 0.05);
}

# The script has read what the program wrote once it lets go of the pipe.
if ($hold) {
    wait_a_moment(1) while $control_open;
}

exit(128 + signal_number($stopped_by)) if defined $stopped_by;
exit(WIFEXITED($status) ? WEXITSTATUS($status) : 128 + WTERMSIG($status));
