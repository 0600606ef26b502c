// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Jorval01 part writes or reads.
#ifndef JORVAL01_H
#define JORVAL01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P4        = 0x84;
// P4 and P5 lie at 0x84 and 0x85, which do not divide by eight, so no sbit can name one of their
// pins. Change a pin with a mask on the whole byte, such as P5 |= 0x01.
sfr P5        = 0x85;
sfr P0IO      = 0x86;
sfr P1IO      = 0x88;
sfr P2IO      = 0x89;
sfr P3IO      = 0x8A;
sfr P4IO      = 0x8B;
sfr P5IO      = 0x8C;
sfr P0PU      = 0x8D;
sfr P1PU      = 0x8E;
sfr P2PU      = 0x8F;
sfr P3PU      = 0x91;
sfr P4PU      = 0x92;
sfr P5PU      = 0x93;
sfr P0OD      = 0x94;
sfr P1OD      = 0x95;
sfr P2OD      = 0x96;
// The open-drain run goes from P2OD straight to P4OD. Counting up from P0OD by port number would
// therefore give 0x98 for port 4, which is P0DB.
sfr P4OD      = 0x97;
sfr P0DB      = 0x98;
sfr P15DB     = 0x99;
sfr P0FSRH    = 0x9A;
sfr P0FSRL    = 0x9B;
sfr P1FSRH    = 0x9C;
sfr P1FSRL    = 0x9D;
sfr P2FSR     = 0x9E;
sfr P3FSR     = 0x9F;
sfr P4FSR     = 0xA1;
sfr P5FSR     = 0xA2;
sfr OSCCR     = 0xA3;
sfr SCCR      = 0xA4;
sfr XTFLSR    = 0xA5;
sfr BITCR     = 0xA6;
sfr ADCCRL    = 0xA7;
// IE at 0xA8 separates this byte from ADCCRL at 0xA7. The control pair lists its low byte first,
// while the data pair below has the high byte first.
sfr ADCCRH    = 0xA9;
sfr ADCDRH    = 0xAA;
sfr ADCDRL    = 0xAB;
sfr IE1       = 0xAC;
sfr IE2       = 0xAD;
sfr IE3       = 0xAE;
sfr LVRCR     = 0xAF;
sfr LVICR     = 0xB1;
sfr BUZCR     = 0xB2;
sfr BUZDR     = 0xB3;
sfr EIPOL0H   = 0xB4;
sfr EIPOL0L   = 0xB5;
sfr EIPOL1    = 0xB6;
sfr T0CR      = 0xB7;
sfr T0DR      = 0xB8;
sfr T1CRH     = 0xB9;
sfr T1CRL     = 0xBA;
sfr T1ADRH    = 0xBB;
sfr T1ADRL    = 0xBC;
sfr T1BDRH    = 0xBD;
sfr T1BDRL    = 0xBE;
sfr T2CRH     = 0xBF;
sfr T2CRL     = 0xC0;
sfr T2ADRH    = 0xC1;
sfr T2ADRL    = 0xC2;
sfr T2BDRH    = 0xC3;
sfr T2BDRL    = 0xC4;
sfr T3CRH     = 0xC5;
sfr T3CRL     = 0xC6;
sfr T3ADRH    = 0xC7;
sfr T3ADRL    = 0xC8;
sfr T3BDRH    = 0xC9;
sfr T3BDRL    = 0xCA;
sfr T4CRH     = 0xCB;
sfr T4CRL     = 0xCC;
sfr T4ADRH    = 0xCD;
sfr T4ADRL    = 0xCE;
sfr T4BDRH    = 0xCF;
sfr T4BDRL    = 0xD1;
// Timers 1 to 4 start six addresses apart, at 0xB9, 0xBF, 0xC5 and 0xCB, but this block starts
// seven after the last because PSW takes 0xD0. Special function registers answer only to direct
// addressing, so a pointer or an index cannot step through the timers anyway.
sfr T5CRH     = 0xD2;
sfr T5CRL     = 0xD3;
sfr T5ADRH    = 0xD4;
sfr T5ADRL    = 0xD5;
sfr T5BDRH    = 0xD6;
sfr T5BDRL    = 0xD7;
sfr USI0CR1   = 0xD8;
sfr USI0CR2   = 0xD9;
sfr USI0CR3   = 0xDA;
sfr USI0CR4   = 0xDB;
sfr USI0SCLR  = 0xDC;
sfr USI0SCHR  = 0xDD;
sfr USI0SAR   = 0xDE;
sfr USI0BD    = 0xDF;
sfr USI0DR    = 0xE1;
sfr USI0ST1   = 0xE2;
// The USI1 block mirrors USI0, but not at a fixed distance: USI0CR1 to USI1CR1 is 11 addresses,
// USI0DR to USI1DR only 10, since ACC at 0xE0 interrupts the first block.
sfr USI1CR1   = 0xE3;
sfr USI1CR2   = 0xE4;
sfr USI1CR3   = 0xE5;
sfr USI1CR4   = 0xE6;
sfr USI1SCLR  = 0xE7;
sfr USI1SCHR  = 0xE8;
sfr USI1SAR   = 0xE9;
sfr USI1BD    = 0xEA;
sfr USI1DR    = 0xEB;
sfr USI1ST1   = 0xEC;
sfr UCTRL1    = 0xED;
sfr UCTRL2    = 0xEE;
sfr UCTRL3    = 0xEF;
sfr UCTRL4    = 0xF1;
sfr UBAUD     = 0xF2;
sfr UDATA     = 0xF3;
sfr USTAT     = 0xF4;
sfr FPCR      = 0xF5;
sfr WDTDR     = 0xF6;
sfr WDTCR     = 0xF7;
sfr WTCR      = 0xF8;
sfr WTDR      = 0xF9;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Writes one bit, so the other seven bits of IE stay as they were.
#define sei()   EA = 1

#endif
